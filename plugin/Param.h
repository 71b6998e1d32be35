// A value the user can change. Its name is both the FFGL parameter name and the
// name of the shader uniform that receives the value.
#pragma once

#include "ffgl/FFGLTypes.h"
#include "plugin/HostValues.h"

#include <string>
#include <utility>

namespace ffglqs {

// What a control does, in one line a performer reads, and what else must be
// set before it shows at all ("needs Scope Person"; empty when nothing). The
// control table, the download's parameter list and the live preview's
// tooltips are all made from these lines.
struct ParamNote {
    std::string does;
    std::string needs;
};

class Param {
public:
    // value is also the default; the range is 0..1 until a kind sets its own.
    Param(std::string name, FFUInt32 type, float value)
        : name_(std::move(name)), type_(type), value_(value), default_(value)
    {
    }
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    virtual void SetValue(float value) { value_ = value; }
    // The value as the host sent it: what the host reads back and sees shown.
    virtual float GetValue() const { return value_; }
    // The value every pass and uniform reads: the default where the sent one
    // is not finite, held within the parameter's range; for the on-off kinds
    // 1 for any other value but 0.
    float SafeValue() const
    {
        if (type_ == ffgl::kTypeBoolean || type_ == ffgl::kTypeEvent) {
            return (std::isfinite(value_) ? value_ : default_) != 0.0f ? 1.0f : 0.0f;
        }
        return SafeHostValue(value_, default_, lo_, hi_);
    }

    const std::string& GetName() const { return name_; }
    FFUInt32 GetType() const { return type_; }
    const ParamNote& GetNote() const { return note_; }
    void SetNote(ParamNote note) { note_ = std::move(note); }

protected:
    // Parameters are held by shared pointers made for their own type, which
    // destroy each through that type; deleting through Param* is not allowed.
    ~Param() = default;

    // The ends in either order.
    void SetSafeRange(float lo, float hi)
    {
        lo_ = lo < hi ? lo : hi;
        hi_ = lo < hi ? hi : lo;
    }

    std::string name_;
    FFUInt32 type_;
    float value_;
    ParamNote note_;

private:
    float default_;
    float lo_ = 0.0f;
    float hi_ = 1.0f;
};

} // namespace ffglqs
