// The `state` stage: memory from frame to frame. The effect's state program
// runs one or more times per frame into a ping-pong pair, each pass reading
// what the previous one wrote; the main stage reads the last result as
// stateTex.
#pragma once

#include "fx/FrameSizes.h"
#include "fx/MemoryFrame.h"
#include "gl/TargetPair.h"
#include "gl/GlScopes.h"
#include "plugin/Plugin.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <cstdint>
#include <optional>

namespace fx {

class PrePass;

struct StateSettings {
    float scale = 1.0f; // of the saved viewport
    std::int32_t iterations = 1;
};

class StateMemory {
public:
    // Makes the pair when the size changed or it is missing, works out the
    // time step (clearing the pair when the memory starts over) and runs the
    // passes; `pre` is offered when it is usable. Ends with the saved
    // viewport current.
    void Run(ffglqs::Plugin& plugin, const StateSettings& settings, const MemoryFrame& m, const PrePass* pre,
             ffglqs::ShaderProgram& program, const ffglqs::ScreenQuad& quad);

    // Unit 8 of the bound program holds the member written last, with
    // stateTexel and stateDt; nothing when the pair is not usable.
    void Bind(ffglqs::ShaderProgram& program, std::optional<ScopedSampler>& unit) const;

    // Releases the pair; the next frame starts the memory over.
    void Release();

    // 0 x 0 when the pair is not usable.
    Size2 Size() const { return size_; }
    float Step() const { return step_; }
    double LastTime() const { return lastTime_; }
    bool ClearedLastFrame() const { return cleared_; }
    const gl::TargetPair& Pair() const { return pair_; }

private:
    bool Allocate(Size2 size);

    gl::TargetPair pair_;
    Size2 size_;
    double lastTime_ = -1.0;
    float step_ = 1.0f / 60.0f;
    bool fresh_ = false;
    bool cleared_ = false;
};

} // namespace fx
