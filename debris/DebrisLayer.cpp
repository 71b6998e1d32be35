#include "debris/DebrisLayer.h"

#include "fx/PassDraw.h"
#include "plugin/GlScopes.h"
#include "shaders/DebrisAtlasPass.h"
#include "shaders/DebrisRenderPass.h"
#include "shaders/DebrisSimulationPass.h"
#include "shaders/PassVertexShader.h"

#include <cmath>
#include <optional>
#include <string>

namespace debris {
namespace {

int Index(DebrisProgram which)
{
    return static_cast<int>(which);
}

// The debris clock wraps so that float seconds keep their precision.
constexpr float kClockWrap = 4096.0f;

// Capture aspect when no size is stored.
constexpr float kDefaultAspect = 1.7778f;

const char* const kStageSamplers[kStageCount] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

void SetMaterialUniforms(ffglqs::ShaderProgram& p, const MaterialRow& row)
{
    p.SetFloat("mG", row.mG);
    p.SetFloat("mTau", row.mTau);
    p.SetFloat("mInherit", row.mInherit);
    p.SetFloat("mPop", row.mPop);
    p.SetFloat("mSpin", row.mSpin);
    p.SetFloat("mLife", row.mLife);
    p.SetFloat("mSizeMin", row.mSizeMin);
    p.SetFloat("mSizeMax", row.mSizeMax);
    p.SetFloat("mSpawn", row.mSpawn);
    p.SetFloat("mDrip", row.mDrip);
    p.SetFloat("mTurb", row.mTurb);
    p.SetFloat("mSizeBy", row.mSizeBy);
    p.SetFloat("mRest", row.mRest);
    p.SetFloat("mFric", row.mFric);
}

} // namespace

DebrisLayer::DebrisLayer() : texts_{shaders::kDebrisSimulationFS, shaders::kDebrisAtlasFS, shaders::kDebrisRenderFS} {}

void DebrisLayer::ReplaceText(DebrisProgram which, const char* fragmentText)
{
    texts_[Index(which)] = fragmentText;
}

float DebrisLayer::Seed(std::int64_t frame)
{
    return static_cast<float>(frame % 9973) * 0.61803f + 1.0f;
}

bool DebrisLayer::BuildPrograms()
{
    bool ok = true;
    for (int i = 0; i < Index(DebrisProgram::Count) && ok; ++i) {
        ok = programs_[i].Name() != 0 || programs_[i].Compile(shaders::kPassVS, std::string(), texts_[i]);
    }
    if (!ok) {
        for (ffglqs::ShaderProgram& program : programs_) {
            program.Release();
        }
        buildFailed_ = true;
    }
    return ok;
}

bool DebrisLayer::CreateTextures()
{
    for (int set = 0; set < 2; ++set) {
        for (fx::RenderTarget& stage : stages_[set]) {
            if (!stage.Exists() && !stage.Create(kPieceCount, 1, GL_RGBA32F)) {
                return false;
            }
        }
        if (!atlases_[set].Exists() && !atlases_[set].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8)) {
            return false;
        }
    }
    // Every piece starts dead, every tile transparent.
    for (int set = 0; set < 2; ++set) {
        for (const fx::RenderTarget& stage : stages_[set]) {
            fx::ClearTarget(stage);
        }
        fx::ClearTarget(atlases_[set]);
    }
    return true;
}

void DebrisLayer::ReleaseTextures()
{
    for (int set = 0; set < 2; ++set) {
        for (fx::RenderTarget& stage : stages_[set]) {
            stage.Release();
        }
        atlases_[set].Release();
    }
}

bool DebrisLayer::Prepare(std::int32_t rw, std::int32_t rh)
{
    if (rw <= 0 || rh <= 0) {
        return false;
    }
    const bool built = programs_[0].Name() != 0 && programs_[1].Name() != 0 && programs_[2].Name() != 0;
    if (!built && (buildFailed_ || !BuildPrograms())) {
        return false;
    }
    if (!fx::SharedTargets::Acquire(capture_, rw, rh)) {
        return false;
    }
    // The second atlas is made last: its existence means the whole set.
    if (!atlases_[1].Exists() && !CreateTextures()) {
        return false;
    }
    // A new size keeps the pieces at their picture positions.
    captureWidth_ = rw;
    captureHeight_ = rh;
    return true;
}

void DebrisLayer::Run(const DebrisFrame& frame, const ffglqs::ScreenQuad& quad)
{
    const MaterialRow& row = kMaterials[MaterialRowIndex(frame.material, frame.defaultRow)];
    const float aspect = captureHeight_ > 0
                             ? static_cast<float>(captureWidth_) / static_cast<float>(captureHeight_)
                             : kDefaultAspect;
    ++frames_;
    const float seed = Seed(frames_);
    ptime_ = std::fmod(ptime_ + frame.dt, kClockWrap);

    Simulate(frame, row, aspect, seed, quad);
    BuildAtlas(frame, aspect, quad);
    current_ ^= 1;

    glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
    Composite(frame, row, aspect, quad);
}

void DebrisLayer::Simulate(const DebrisFrame& frame, const MaterialRow& row, float aspect, float seed,
                           const ffglqs::ScreenQuad& quad)
{
    ffglqs::ShaderProgram& program = programs_[Index(DebrisProgram::Simulation)];
    const fx::RenderTarget* now = stages_[current_];
    const float collide = frame.collide * row.collide;
    for (int stage = 0; stage < kStageCount; ++stage) {
        fx::DrawPass(stages_[current_ ^ 1][stage], frame.host, program, quad,
                     {{0, capture_->target.colourTexture, "fxTex"},
                      {1, now[0].colourTexture, "s0Tex"},
                      {2, now[1].colourTexture, "s1Tex"},
                      {3, now[2].colourTexture, "s2Tex"},
                      {4, frame.physicsField, "physTex"},
                      {5, frame.maskField, "fieldTex"},
                      {6, frame.motionField, "motionTex"},
                      {7, now[3].colourTexture, "s3Tex"}},
                     [&](ffglqs::ShaderProgram& p) {
                         p.SetFloat("useMotion", frame.useMotion ? 1.0f : 0.0f);
                         p.SetFloat("dt", frame.dt);
                         p.SetFloat("amount", frame.amount);
                         p.SetFloat("inertia", frame.inertia);
                         p.SetFloat("seed", seed);
                         p.SetFloat("stage", static_cast<float>(stage));
                         p.SetFloat("aspect", aspect);
                         SetMaterialUniforms(p, row);
                         p.SetFloat("mCollide", collide);
                         p.SetFloat("mFloor", frame.ground);
                     });
    }
}

void DebrisLayer::BuildAtlas(const DebrisFrame& frame, float aspect, const ffglqs::ScreenQuad& quad)
{
    const int next = current_ ^ 1;
    fx::DrawPass(atlases_[next], frame.host, programs_[Index(DebrisProgram::Atlas)], quad,
                 {{0, capture_->target.colourTexture, "fxTex"},
                  {1, atlases_[current_].colourTexture, "prevAtlas"},
                  {2, stages_[next][0].colourTexture, "s0Tex"},
                  {3, stages_[next][2].colourTexture, "s2Tex"}},
                 [&](ffglqs::ShaderProgram& p) { p.SetFloat("aspect", aspect); });
}

void DebrisLayer::Composite(const DebrisFrame& frame, const MaterialRow& row, float aspect,
                            const ffglqs::ScreenQuad& quad)
{
    ffglqs::ShaderProgram& p = programs_[Index(DebrisProgram::Render)];
    ffglqs::ScopedProgramBinding boundProgram(p.Name());
    ffglqs::ScopedTextureBinding boundCapture(0, capture_->target.colourTexture);
    ffglqs::ScopedTextureBinding boundAtlas(1, atlases_[current_].colourTexture);
    std::optional<ffglqs::ScopedTextureBinding> boundStages[kStageCount];
    p.SetInt("fxTex", 0);
    p.SetInt("atlasTex", 1);
    for (int stage = 0; stage < kStageCount; ++stage) {
        boundStages[stage].emplace(2 + stage, stages_[current_][stage].colourTexture);
        p.SetInt(kStageSamplers[stage], 2 + stage);
    }
    p.SetFloat("aspect", aspect);
    p.SetFloat("ptime", ptime_);
    p.SetFloat("mLife", row.mLife);
    p.SetFloat("lastDt", frame.dt);
    p.SetFloat("mStretch", row.mStretch);
    p.SetFloat("mExpand", row.mExpand);
    p.SetFloat("mTwinkle", row.mTwinkle);
    p.SetFloat("mAdditive", row.mAdditive);
    p.SetFloat("mQuant", row.mQuant);
    p.SetFloat("mFlutA", row.mFlutA);
    p.SetFloat("mFlutW", row.mFlutW);
    p.SetInt("mShape", row.mShape);
    quad.Draw();
}

void DebrisLayer::Release()
{
    for (ffglqs::ShaderProgram& program : programs_) {
        program.Release();
    }
    ReleaseTextures();
    fx::SharedTargets::Release(capture_);
    captureWidth_ = 0;
    captureHeight_ = 0;
    buildFailed_ = false;
}

} // namespace debris
