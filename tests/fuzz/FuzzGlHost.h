// The host side of the fuzzer: one headless GL 4.1 core context made current
// for the whole process, a small padded input texture, the host framebuffer
// that frames are drawn into, and the host's own odd GL state that every
// plugin call must leave exactly as it found it.
#pragma once

#include "host/GlContext.h"
#include "host/GlStateSnapshot.h"
#include "host/HostTextures.h"
#include "support/OddHostState.h"

#include <memory>
#include <string>

namespace qgfuzz {

class FuzzGlHost {
public:
    // The input picture and its hardware texture.
    static constexpr int kPictureWidth = 24;
    static constexpr int kPictureHeight = 16;
    static constexpr int kHardwareWidth = 32;
    static constexpr int kHardwareHeight = 32;
    // The host framebuffer: frames draw at most this much, whatever the
    // viewport says, which keeps software rendering cheap.
    static constexpr int kFramebufferSize = 48;

    // Pins Mesa to GL 4.1 core and software rendering where the caller has not
    // chosen otherwise, then makes everything; false and a reason on failure.
    bool Create(std::string* error);

    // Binds the host's state as a host would before calling the plugin.
    void ApplyHostState() const;
    // The state the next plugin calls are compared with.
    void RememberState();
    // "" when the current GL state (and error flag) equals the remembered one
    // and our context is still current; otherwise what changed.
    std::string StateChanges() const;

    GLuint InputTextureName() const { return input_.name; }
    const FFGLTextureStruct& InputRecord() const { return input_.record; }
    GLuint Framebuffer() const { return framebuffer_.framebuffer; }
    // A name no GL object of this context has.
    static constexpr GLuint kNeverMadeName = 0x00BADF00u;
    // A texture name the host made and deleted again (the driver may hand it
    // out anew, to the plugin's own textures among others).
    GLuint DeletedTextureName() const { return deletedTexture_; }

private:
    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
    ffglhost::InputTexture input_;
    ffglhost::HostFramebuffer framebuffer_;
    qgtest::OddHostState oddState_;
    ffglhost::GlStateSnapshot remembered_;
    GLuint deletedTexture_ = 0;
};

} // namespace qgfuzz
