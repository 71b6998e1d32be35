// The ten debris materials: the constants that decide how pieces behave and
// look, and the mapping of the Material option to a row.
#pragma once

#include <cstdint>

namespace debris {

inline constexpr std::int32_t kMaterialCount = 10;

// One material row; every field but `collide` feeds the uniform of its name.
struct MaterialRow {
    float mG;       // gravity, picture heights / s^2; 0..0.5 nearly weightless, < 0 rising
    float mTau;     // drag time constant of a middle-sized piece, s
    float mInherit; // share of the body's velocity a new piece takes along
    float mPop;     // speed off the surface, outwards and in depth
    float mSpin;    // spin and tumbling of new pieces, rad / s
    float mFlutA;   // flutter amplitude
    float mFlutW;   // flutter frequency, rad / s
    float mStretch; // stretch along the path per unit of speed
    float mExpand;  // growth over life
    float mTwinkle;
    float mAdditive; // self-luminous share of the cloud shape
    float mLife;     // lifetime of a piece with life scale 1, s
    float mSizeMin;  // half side, picture heights
    float mSizeMax;
    float mSpawn;
    float mDrip;
    float mQuant; // above 0.5: pieces snap to a grid of their own size
    float mTurb;
    std::int32_t mShape;
    float mSizeBy;
    float mRest;
    float mFric;
    float collide; // multiplied by Collide into mCollide
};

extern const MaterialRow kMaterials[kMaterialCount];

// Option value 1 ("Auto") or below takes the effect's default row; higher
// values name rows from 2 ("Fragment") on. The value is rounded to the
// nearest integer and the row clamped to the table.
std::int32_t MaterialRowIndex(float materialValue, std::int32_t defaultRow);

// True when the Material option, rounded, names any material ("None" is 0).
bool MaterialChosen(float materialValue);

} // namespace debris
