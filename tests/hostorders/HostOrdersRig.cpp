/*
 * Acts as the host for a plugin: loads a private copy of it, makes a GL context, hands it pictures
 * under the host's own GL state and judges its answers and frames. HostOrdersRig::Open has to
 * succeed first, since the other calls go through the host and context it makes, and
 * ReadParameterNames has to fill names_ before the display names can be checked. DrawFrame takes a
 * created HostSurface through clearing, host state, time, processing and reading back. The two
 * checking methods return a description of what went wrong, empty for a pass.
 */
#include "HostOrdersRig.h"

#include "host/HostGl.h"

#include "support/PremultipliedCheck.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qgorders {

namespace fs = std::filesystem;

FreshPlugin::~FreshPlugin()
{
    // The library goes before its file, because some platforms refuse to delete a module that is
    // still loaded. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    library_.reset();
    if (!copy_.empty()) {
        std::error_code ignored;
        fs::remove(copy_, ignored);
    }
}

bool FreshPlugin::Load(std::string* error)
{
    // The counter keeps names distinct within the process even when two clock readings are equal.
    // A distinct path matters because loaders hand back the module already loaded for a known
    // file, static data included.
    static std::atomic<int> counter{0};
    const fs::path original(QG_ORDERS_PLUGIN);
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code failed;
    const fs::path copy = fs::temp_directory_path(failed) /
                          ("qg-orders-" + std::to_string(stamp) + "-" + std::to_string(counter++) +
                           original.extension().string());
    // One error_code serves both steps: if the temporary directory lookup failed, the copy is not
    // attempted and the message is that of the lookup.
    if (failed || !fs::copy_file(original, copy, fs::copy_options::overwrite_existing, failed)) {
        *error = "cannot copy " + original.string() + " to " + copy.string() + ": " + failed.message();
        return false;
    }
    // Recorded before loading, so the destructor removes the copy even when the load fails.
    copy_ = copy.string();
    library_ = ffglhost::PluginLibrary::Load(copy_, error);
    return library_ != nullptr;
}

namespace {

// Premultiplied: a red-green gradient, a blue pattern, and opaque and
// translucent squares.
ffglhost::RgbaImage MakePicture(int width, int height)
{
    ffglhost::RgbaImage picture;
    picture.width = width;
    picture.height = height;
    // Widened before multiplying, so the byte count is not computed in int.
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = ((x / 8 + y / 8) % 2) ? 255 : 120;
            std::uint8_t* p = picture.At(x, y);
            // Dividing by width - 1 makes red reach alpha at the right edge and never pass it,
            // which keeps the pixel premultiplied. With width 64, x = 16, y = 0: alpha 120, red 16
            // * 120 / 63 = 30, blue 112 * 120 / 255 = 52. A width of 1 divides by 1 instead of 0.
            p[0] = static_cast<std::uint8_t>(x * alpha / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(y * alpha / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<std::uint8_t>(((x * 7 + y * 13) % 256) * alpha / 255);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return picture;
}

} // namespace

bool HostSurface::Create(int width, int height, int padding, bool withDepth, std::string* error)
{
    // Lets a surface be created again at another size without leaking the previous objects.
    Release();
    // Bright padding would show if the plugin read past the picture.
    const std::uint8_t paddingColour[4] = {255, 0, 255, 255};
    if (!target.Create(width, height, error) ||
        !input.Create(MakePicture(width, height), width + padding, height + padding, paddingColour, error)) {
        return false;
    }
    if (withDepth) {
        GLint framebuffer = 0, renderbuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        GLuint name = 0;
        glGenRenderbuffers(1, &name);
        // Stored at once, so Release can delete the buffer whichever way the rest turns out.
        depthBuffer = name;
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
        const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Both bindings are restored before the result is looked at, so the failing path leaves
        // them as found too.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        if (!complete) {
            *error = "the host framebuffer with a depth buffer is not complete";
            return false;
        }
    }
    return glGetError() == GL_NO_ERROR;
}

void HostSurface::Release()
{
    // Needs the GL context current. Zeroing the name makes a repeated call skip the deletion.
    if (depthBuffer != 0) {
        GLuint name = depthBuffer;
        glDeleteRenderbuffers(1, &name);
        depthBuffer = 0;
    }
    target.Release();
    input.Release();
}

HostOrdersRig::~HostOrdersRig()
{
    // The host holds a pointer to check_, a member of this rig, so it is detached before any
    // member is destroyed.
    if (host_) {
        host_->SetObserver(nullptr);
    }
    // GL names can be deleted only with the context current; if that fails, the GL cleanup is
    // skipped. The context is then released so that it is not current when destroyed.
    if (context_ && context_->MakeCurrent()) {
        qgtest::OddHostState::Reset();
        odd_.Release();
        ffglhost::HeadlessGlContext::ReleaseCurrent();
    }
}

bool HostOrdersRig::Open(std::string* error)
{
    if (!plugin_.Load(error)) {
        return false;
    }
    host_ = std::make_unique<ffglhost::PluginHost>(plugin_.Library());
    // Attached before the first call through host_, so check_ observes from the start.
    host_->SetObserver(&check_);
    context_ = ffglhost::HeadlessGlContext::Create(error);
    if (!context_ || !context_->MakeCurrent()) {
        // A failed MakeCurrent writes no text of its own, so this fills one in without overwriting
        // what Create reported. The caller should pass an empty string.
        if (error->empty()) {
            *error = "cannot make the host's GL context current";
        }
        return false;
    }
    if (!odd_.Create()) {
        *error = "cannot make the host's own GL objects";
        return false;
    }
    return true;
}

std::unique_ptr<ffglhost::PluginHost> HostOrdersRig::UncheckedHost() const
{
    return std::make_unique<ffglhost::PluginHost>(plugin_.Library());
}

bool HostOrdersRig::MakeCurrent() { return context_ && context_->MakeCurrent(); }
void HostOrdersRig::ReleaseCurrent() { ffglhost::HeadlessGlContext::ReleaseCurrent(); }

bool HostOrdersRig::ReadParameterNames(std::string* error)
{
    names_.clear();
    const ffglhost::PluginAnswer count = host_->ParameterCount();
    if (count.Failed()) {
        *error = "code 4 failed";
        return false;
    }
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        const char* name = host_->ParameterName(i).Text();
        if (name == nullptr) {
            *error = "code 5 gave no name for parameter " + std::to_string(i);
            return false;
        }
        // Stored as a string in index order: names_[i] belongs to parameter i, which the later
        // checks rely on.
        names_.push_back(name);
    }
    return true;
}

void HostOrdersRig::ApplyHostState(const HostSurface& surface) const
{
    odd_.Apply(surface.target.framebuffer, surface.target.width, surface.target.height);
    if (surface.depthBuffer != 0) {
        // A depth buffer at its nearest: anything drawn with the host's depth
        // test in place would vanish.
        glClearDepth(0.0);
        // glClear obeys the scissor box; with the test on, only the part inside the box would get
        // depth 0.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        // Window depths lie in 0..1 and none is less than 0, so every fragment tested against this
        // buffer is rejected.
        glDepthFunc(GL_LESS);
    }
}

std::string ExpectedDisplayName(const std::string& name)
{
    std::string display = name;
    for (char& c : display) {
        if (c == '_') {
            c = ' ';
        }
    }
    return display;
}

std::string HostOrdersRig::CheckDisplayNamesAndVisibility(void* instance)
{
    // Problems are gathered over all parameters instead of stopping at the first. With names_
    // empty nothing is checked and the result is empty.
    std::string problems;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const FFUInt32 index = static_cast<FFUInt32>(i);
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        // The record as hosts lay it out, byte by byte rather than through our
        // own header: the number at 0, the address at 8, the size at 16.
        alignas(8) unsigned char record[24] = {};
        char* address = buffer;
        const FFUInt32 maxToWrite = sizeof buffer;
        // The index fills bytes 0 to 3; bytes 4 to 7 stay zero as the padding that aligns an
        // 8-byte address.
        std::memcpy(record, &index, sizeof index);
        std::memcpy(record + 8, &address, sizeof address);
        std::memcpy(record + 16, &maxToWrite, sizeof maxToWrite);
        if (host_->CallWithPointer(ffgl::kGetParameterDisplayName, record, instance).Failed()) {
            problems += "code 51 failed for " + names_[i] + "\n";
        } else if (std::string(buffer) != ExpectedDisplayName(names_[i])) {
            problems += "code 51 for " + names_[i] + " read back \"" + std::string(buffer, 0, 63) + "\"\n";
        }
        const ffglhost::PluginAnswer visible = host_->CallWithValue(ffgl::kGetParameterVisibility, index, instance);
        if (visible.Failed() || visible.Value() != 1) {
            problems += "code 45 for " + names_[i] + " answered " + std::to_string(visible.Value()) + "\n";
        }
    }
    return problems;
}

std::string HostOrdersRig::DrawFrame(void* instance, const HostSurface& surface, double seconds)
{
    // Cleared to transparent before the host state goes on, so any alpha found afterwards was
    // drawn by the plugin.
    surface.target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
    ApplyHostState(surface);
    if (host_->SetTime(instance, seconds).Failed()) {
        return "code 20 failed";
    }
    if (host_->Process(instance, &surface.input.record, surface.target.framebuffer).Failed()) {
        return "code 17 failed";
    }
    qgtest::OddHostState::Reset();
    // ApplyHostState turns the depth test on itself for surfaces with a depth buffer, so it is
    // turned off here as well.
    glDisable(GL_DEPTH_TEST);
    ffglhost::FloatImage picture;
    if (!surface.target.ReadFloat(&picture)) {
        return "the host framebuffer could not be read";
    }
    const std::string invalid = qgtest::InvalidPremultipliedPixels(picture.pixels, picture.width, 1e-6f);
    if (!invalid.empty()) {
        return invalid;
    }
    // Steps through the alphas only, at 3, 7, 11 and so on; a single one above zero is enough for
    // the frame to count as drawn.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
        if (picture.pixels[i] > 0.0f) {
            return "";
        }
    }
    return "the frame is empty";
}

} // namespace qgorders
