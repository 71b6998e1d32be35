// Stand-in effect until the dot screen arrives: draws the input, with a gain
// and a premultiplied invert so the parameters visibly reach the shader.
#pragma once

#include "plugin/Effect.h"

class PassThroughEffect final : public ffglqs::Effect {
public:
    PassThroughEffect();
    ~PassThroughEffect() override;
};
