// The dot-screen effect: the picture redrawn as a screen of round glowing
// dots. Everything but its parameters and shader text comes from the
// framework.
#pragma once

#include "fx/FXBase.h"

class Kalo_Glimmet final : public fx::FXBase {
public:
    Kalo_Glimmet();
    ~Kalo_Glimmet() override;
};
