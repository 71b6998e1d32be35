// A value the user can change. Its name is both the FFGL parameter name and the
// name of the shader uniform that receives the value.
#pragma once

#include "ffgl/FFGLTypes.h"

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
    Param(std::string name, FFUInt32 type, float value)
        : name_(std::move(name)), type_(type), value_(value)
    {
    }
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    virtual void SetValue(float value) { value_ = value; }
    virtual float GetValue() const { return value_; }

    const std::string& GetName() const { return name_; }
    FFUInt32 GetType() const { return type_; }
    const ParamNote& GetNote() const { return note_; }
    void SetNote(ParamNote note) { note_ = std::move(note); }

protected:
    // Parameters are held by shared pointers made for their own type, which
    // destroy each through that type; deleting through Param* is not allowed.
    ~Param() = default;

    std::string name_;
    FFUInt32 type_;
    float value_;
    ParamNote note_;
};

} // namespace ffglqs
