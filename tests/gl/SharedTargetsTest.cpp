// The shared target registry on the real driver: sharing by context and size,
// reference counts, release order, failures that leave nothing behind.
#include "gl/SharedTargets.h"
#include "platform/GlContextKey.h"
#include "platform/GlLoader.h"

#include "host/GlContext.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using gl::SharedTarget;
namespace Shared = gl::SharedTargets;

class SharedTargetsTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(platform::LoadGlEntryPoints()) << "plugin GL entry points did not load";
        baseline_ = Shared::EntryCount();
    }

    void TearDown() override
    {
        qgtest::MakeSharedGlContextCurrent();
        for (SharedTarget** handle : {&first_, &second_})
            Shared::Release(*handle);
        EXPECT_EQ(Shared::EntryCount(), baseline_) << "a test left registry entries behind";
        qgtest::GlTest::TearDown();
    }

    // The GL names of an entry, kept to check their deletion after the entry
    // itself is freed.
    struct Names {
        GLuint framebuffer;
        GLuint texture;
    };
    static Names NamesOf(const SharedTarget* entry)
    {
        return Names{entry->target.framebuffer, entry->target.colourTexture};
    }
    static void ExpectAlive(const Names& names, const char* what)
    {
        EXPECT_TRUE(glIsFramebuffer(names.framebuffer)) << what;
        EXPECT_TRUE(glIsTexture(names.texture)) << what;
    }
    static void ExpectDeleted(const Names& names, const char* what)
    {
        EXPECT_FALSE(glIsFramebuffer(names.framebuffer)) << what;
        EXPECT_FALSE(glIsTexture(names.texture)) << what;
    }

    std::size_t baseline_ = 0;
    SharedTarget* first_ = nullptr;
    SharedTarget* second_ = nullptr;
};

TEST_F(SharedTargetsTest, TwoHandlesOfOneContextShareOneEntryUntilTheLastLetsGo)
{
    ASSERT_TRUE(Shared::Acquire(first_, 1280, 720));
    ASSERT_TRUE(Shared::Acquire(second_, 1280, 720));
    ASSERT_NE(first_, nullptr);
    EXPECT_EQ(first_, second_);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 2);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 1);
    EXPECT_EQ(first_->context.handle, qgtest::SharedGlContext()->NativeHandle());
    EXPECT_EQ(first_->width, 1280);
    EXPECT_EQ(first_->height, 720);
    EXPECT_EQ(first_->format, GL_RGBA8);
    EXPECT_EQ(first_->target.internalFormat, static_cast<GLenum>(GL_RGBA8));
    const Names names = NamesOf(first_);
    ExpectAlive(names, "while shared");

    Shared::Release(first_);
    EXPECT_EQ(first_, nullptr);
    EXPECT_EQ(gl::SharedTargets::HolderCount(second_), 1);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 1);
    ExpectAlive(names, "after the first release");

    Shared::Release(second_);
    EXPECT_EQ(second_, nullptr);
    EXPECT_EQ(Shared::EntryCount(), baseline_);
    ExpectDeleted(names, "after the last release");

    Shared::Release(second_); // an empty handle: nothing happens
    EXPECT_EQ(Shared::EntryCount(), baseline_);
}

TEST_F(SharedTargetsTest, AHandleAskingAgainForItsSizeKeepsItsEntry)
{
    ASSERT_TRUE(Shared::Acquire(first_, 640, 360));
    SharedTarget* const held = first_;
    const Names names = NamesOf(held);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(Shared::Acquire(first_, 640, 360));
        EXPECT_EQ(first_, held);
        EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 1) << "asking again must not count twice";
        EXPECT_EQ(first_->target.framebuffer, names.framebuffer);
    }
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 1);
}

// A size change lets go of the old entry before looking for the new one: an
// unshared old entry is gone, a shared one stays with its other holder.
TEST_F(SharedTargetsTest, ASizeChangeReleasesTheOldEntryFirst)
{
    ASSERT_TRUE(Shared::Acquire(first_, 1280, 720));
    ASSERT_TRUE(Shared::Acquire(first_, 960, 540));
    EXPECT_EQ(first_->width, 960);
    EXPECT_EQ(first_->height, 540);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 1);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 1) << "the unshared 1280 x 720 entry is gone";
    ExpectAlive(NamesOf(first_), "the new entry");

    // Shared: the other holder keeps the 1280 x 720 entry.
    ASSERT_TRUE(Shared::Acquire(first_, 1280, 720));
    ASSERT_TRUE(Shared::Acquire(second_, 1280, 720));
    ASSERT_EQ(first_, second_);
    SharedTarget* const kept = second_;
    ASSERT_TRUE(Shared::Acquire(first_, 960, 540));
    EXPECT_EQ(second_, kept);
    EXPECT_EQ(gl::SharedTargets::HolderCount(kept), 1);
    EXPECT_NE(first_, kept);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 2);
}

TEST_F(SharedTargetsTest, AFailedAcquireLeavesTheHandleEmptyAndNoEntry)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {"0 x 0", 0, 0},
        {"beyond the texture limit", maxSize + 1, 64},
        {"negative", -1280, 720},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Shared::Acquire(first_, c.width, c.height)) << c.name;
        EXPECT_EQ(first_, nullptr) << c.name;
        EXPECT_EQ(Shared::EntryCount(), baseline_) << c.name;
    }

    // The release comes first, so a handle that held a target and asks for
    // an impossible size ends up with nothing, and its old entry is freed.
    ASSERT_TRUE(Shared::Acquire(first_, 320, 240));
    const Names old = NamesOf(first_);
    EXPECT_FALSE(Shared::Acquire(first_, 0, 0));
    EXPECT_EQ(first_, nullptr);
    EXPECT_EQ(Shared::EntryCount(), baseline_);
    ExpectDeleted(old, "the entry released by the failed acquire");

    // A later acquire of a good size works as usual.
    ASSERT_TRUE(Shared::Acquire(first_, 320, 240));
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 1);
}

TEST_F(SharedTargetsTest, EntriesOfOneSizeKeepTheirInsertionOrderWhenOneGoes)
{
    SharedTarget* third = nullptr;
    ASSERT_TRUE(Shared::Acquire(first_, 100, 100));
    ASSERT_TRUE(Shared::Acquire(second_, 200, 100));
    ASSERT_TRUE(Shared::Acquire(third, 300, 100));
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 3);
    Shared::Release(second_);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 2);
    // The survivors are still found and shared.
    SharedTarget* probe = nullptr;
    ASSERT_TRUE(Shared::Acquire(probe, 300, 100));
    EXPECT_EQ(probe, third);
    EXPECT_EQ(gl::SharedTargets::HolderCount(third), 2);
    ASSERT_TRUE(Shared::Acquire(probe, 100, 100));
    EXPECT_EQ(probe, first_);
    EXPECT_EQ(gl::SharedTargets::HolderCount(third), 1);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 2);
    Shared::Release(probe);
    Shared::Release(third);
}

// Owns a second headless context for a test and puts the shared one back.
class OtherContext {
public:
    OtherContext()
    {
        std::string error;
        context_ = ffglhost::HeadlessGlContext::Create(&error);
        if (!context_)
            ADD_FAILURE() << "second GL context: " << error;
    }
    ~OtherContext()
    {
        qgtest::MakeSharedGlContextCurrent();
        context_.reset();
        qgtest::MakeSharedGlContextCurrent();
    }
    bool MakeCurrent() { return context_ && context_->MakeCurrent(); }
    void* Handle() const { return context_ ? context_->NativeHandle() : nullptr; }

private:
    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
};

TEST_F(SharedTargetsTest, TwoContextsNeverShareAnEntry)
{
    ASSERT_TRUE(Shared::Acquire(first_, 1280, 720));
    ASSERT_TRUE(Shared::Acquire(second_, 1280, 720));
    ASSERT_EQ(gl::SharedTargets::HolderCount(first_), 2);
    OtherContext other;
    ASSERT_TRUE(other.MakeCurrent());
    ASSERT_EQ(platform::CurrentGlContextKey(), other.Handle());

    SharedTarget* there = nullptr;
    ASSERT_TRUE(Shared::Acquire(there, 1280, 720));
    EXPECT_NE(there, first_);
    EXPECT_EQ(there->context.handle, other.Handle());
    EXPECT_EQ(gl::SharedTargets::HolderCount(there), 1);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 2);
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 2);
    const Names thereNames = NamesOf(there);

    // A handle holding the first context's entry, asked for the same size in
    // the other context, moves to the other context's entry.
    ASSERT_TRUE(Shared::Acquire(second_, 1280, 720));
    EXPECT_EQ(second_, there);
    EXPECT_EQ(gl::SharedTargets::HolderCount(there), 2);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first_), 1);
    Shared::Release(second_);

    Shared::Release(there);
    ExpectDeleted(thereNames, "the other context's entry, released there");
    EXPECT_EQ(Shared::EntryCount(), baseline_ + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    EXPECT_TRUE(glIsFramebuffer(first_->target.framebuffer)) << "the first context's entry is untouched";
}

// The last holder letting go while another context is current must not
// delete that context's objects which happen to carry the same names.
TEST_F(SharedTargetsTest, ReleasingAnEntryAwayFromItsContextLeavesTheCurrentContextAlone)
{
    OtherContext home;
    OtherContext away;
    ASSERT_TRUE(home.MakeCurrent());
    SharedTarget* entry = nullptr;
    ASSERT_TRUE(Shared::Acquire(entry, 64, 64));
    const Names names = NamesOf(entry);

    // Two fresh contexts hand out the same first names.
    ASSERT_TRUE(away.MakeCurrent());
    gl::RenderTarget bystander;
    ASSERT_TRUE(bystander.Create(64, 64, GL_RGBA8));
    if (bystander.framebuffer != names.framebuffer || bystander.colourTexture != names.texture) {
        bystander.Release();
        ASSERT_TRUE(home.MakeCurrent());
        Shared::Release(entry);
        GTEST_SKIP() << "the driver gave the two contexts different names";
    }

    Shared::Release(entry);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(Shared::EntryCount(), baseline_);
    ExpectAlive(Names{bystander.framebuffer, bystander.colourTexture}, "the current context's own target");
    bystander.Release();
}

} // namespace
