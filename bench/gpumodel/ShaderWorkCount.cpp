#include "gpumodel/ShaderWorkCount.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace qggpu {

namespace {

// One instruction's price in the four classes, per scalar component of
// its result.
struct Price {
    double alu, transcendentals;
};

// GLSL.std.450 functions by what they expand to on a scalar GPU (per
// component): sqrt-based ones take a transcendental, mix and smoothstep a
// few plain ops.
const std::map<std::string, Price>& ExtendedPrices()
{
    static const std::map<std::string, Price> prices = {
        {"Exp", {0, 1}},         {"Exp2", {0, 1}},        {"Log", {0, 1}},        {"Log2", {0, 1}},
        {"Pow", {1, 2}},         {"Sqrt", {0, 1}},        {"InverseSqrt", {0, 1}}, {"Sin", {0, 1}},
        {"Cos", {0, 1}},         {"Tan", {1, 2}},         {"Asin", {4, 1}},       {"Acos", {4, 1}},
        {"Atan", {4, 1}},        {"Atan2", {6, 2}},       {"Sinh", {2, 2}},       {"Cosh", {2, 2}},
        {"Tanh", {2, 2}},        {"FMix", {2, 0}},        {"SmoothStep", {5, 1}}, {"FClamp", {2, 0}},
        {"UClamp", {2, 0}},      {"SClamp", {2, 0}},      {"Fma", {1, 0}},        {"Step", {1, 0}},
        {"Fract", {1, 0}},       {"Modf", {2, 0}},        {"Ldexp", {1, 0}},      {"Frexp", {2, 0}},
    };
    return prices;
}

// Instructions that cost nothing at run time: types, names, moves the
// compiler folds into register choice, control-flow markers.
bool IsFree(const std::string& op)
{
    static const std::set<std::string> free = {
        "OpLoad", "OpStore", "OpCompositeExtract", "OpCompositeConstruct", "OpCompositeInsert",
        "OpVectorShuffle", "OpCopyObject", "OpPhi", "OpAccessChain", "OpInBoundsAccessChain", "OpLabel",
        "OpBranch", "OpBranchConditional", "OpSwitch", "OpReturn", "OpReturnValue", "OpSelectionMerge",
        "OpLoopMerge", "OpImage", "OpSampledImage", "OpUndef", "OpFunction", "OpFunctionEnd",
        "OpFunctionParameter", "OpVariable", "OpKill", "OpUnreachable", "OpLine", "OpNoLine", "OpBitcast",
        "OpFunctionCall", "OpTerminateInvocation", "OpDemoteToHelperInvocation", "OpCopyLogical"};
    return free.count(op) != 0;
}

bool IsFilteredRead(const std::string& op)
{
    return op.rfind("OpImageSample", 0) == 0 || op == "OpImageGather" || op == "OpImageDrefGather";
}

struct Block {
    FragmentWork work;
    std::vector<std::string> successors;
    bool loopHeader = false;
    std::string merge; // a loop header's merge block
};

double Weight(const FragmentWork& w)
{
    // Ranks the sides of a branch: the rates of a mid-range card, in ALU ops.
    return w.alu + 4.0 * w.transcendentals + 32.0 * (w.filteredReads + w.fetches);
}

void Add(FragmentWork& into, const FragmentWork& w)
{
    into.alu += w.alu;
    into.transcendentals += w.transcendentals;
    into.filteredReads += w.filteredReads;
    into.fetches += w.fetches;
}

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// Runs a command, its output and errors into one file; true on exit 0.
bool Run(const std::string& command, const std::string& log)
{
    return std::system((command + " >" + log + " 2>&1").c_str()) == 0;
}

} // namespace

FragmentWork CountDisassembly(const std::string& disassembly)
{
    std::map<std::string, int> components; // type id -> scalar components
    std::map<std::string, std::string> valueType; // value id -> type id
    std::set<std::string> uniformVariables;        // sampler uniforms and arrays of them
    std::map<std::string, std::string> samplerOf;  // image or sampled-image value id -> the uniform's name
    std::map<std::string, double> readsBySampler;
    std::map<std::string, Block> blocks;
    std::vector<std::string> order;
    std::string entry, current;
    bool inEntry = false, discarded = false;
    std::istringstream in(disassembly);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Split(line);
        if (w.empty() || w[0][0] == ';')
            continue;
        std::string result, type;
        std::size_t at = 0;
        if (w.size() > 2 && w[1] == "=") {
            result = w[0];
            at = 2;
        }
        const std::string& op = w[at];
        if (!result.empty() && w.size() > at + 1)
            valueType[result] = w[at + 1];
        if (op == "OpEntryPoint" && w.size() > at + 2)
            entry = w[at + 2];
        if (op == "OpTypeFloat" || op == "OpTypeInt" || op == "OpTypeBool")
            components[result] = 1;
        else if (op == "OpTypeVector" && w.size() > at + 2)
            components[result] = components[w[at + 1]] * std::atoi(w[at + 2].c_str());
        else if (op == "OpTypeMatrix" && w.size() > at + 2)
            components[result] = components[w[at + 1]] * std::atoi(w[at + 2].c_str());
        if (op == "OpVariable" && w.size() > at + 2 && w[at + 2] == "UniformConstant")
            uniformVariables.insert(result);
        // An image value keeps the name of the uniform it was loaded from,
        // through the instructions that pass it on.
        static const std::set<std::string> passing = {"OpLoad",         "OpAccessChain", "OpInBoundsAccessChain",
                                                      "OpSampledImage", "OpImage",       "OpCopyObject"};
        if (w.size() > at + 2 && passing.count(op) != 0) {
            const std::string& from = w[at + 2];
            if (uniformVariables.count(from) != 0)
                samplerOf[result] = from.substr(1);
            else if (samplerOf.count(from) != 0)
                samplerOf[result] = samplerOf[from];
        }
        if (op == "OpFunction") {
            inEntry = result == entry;
            continue;
        }
        if (!inEntry)
            continue;
        if (op == "OpFunctionEnd") {
            inEntry = false;
            continue;
        }
        if (op == "OpLabel") {
            current = result;
            order.push_back(current);
            blocks[current];
            continue;
        }
        Block& block = blocks[current];
        if (op == "OpBranch") {
            block.successors.push_back(w[at + 1]);
            continue;
        }
        if (op == "OpBranchConditional") {
            block.successors.push_back(w[at + 2]);
            block.successors.push_back(w[at + 3]);
            continue;
        }
        if (op == "OpSwitch") {
            for (std::size_t k = at + 2; k < w.size(); k += 2)
                block.successors.push_back(w[k]);
            continue;
        }
        if (op == "OpKill" || op == "OpTerminateInvocation" || op == "OpDemoteToHelperInvocation")
            discarded = true;
        if (op == "OpLoopMerge") {
            block.loopHeader = true;
            block.merge = w[at + 1];
            continue;
        }
        if (IsFree(op))
            continue;
        FragmentWork& work = block.work;
        const bool filtered = IsFilteredRead(op);
        if (filtered || op == "OpImageFetch" || op == "OpImageRead") {
            (filtered ? work.filteredReads : work.fetches) += 1;
            const auto sampler = w.size() > at + 2 ? samplerOf.find(w[at + 2]) : samplerOf.end();
            readsBySampler[sampler != samplerOf.end() ? sampler->second : "?"] += 1;
            continue;
        }
        const double n = result.empty() || w.size() <= at + 1 ? 1 : std::max(1, components[w[at + 1]]);
        if (op == "OpExtInst" && w.size() > at + 3) {
            const std::string& name = w[at + 3];
            const auto price = ExtendedPrices().find(name);
            if (price != ExtendedPrices().end()) {
                work.alu += price->second.alu * n;
                work.transcendentals += price->second.transcendentals * n;
            } else if (name == "Length" || name == "Distance" || name == "Normalize") {
                // Their operand's width: a dot product, one root, and for a
                // normalise one multiply per component.
                const double width = w.size() > at + 4 ? std::max(1, components[valueType[w[at + 4]]]) : 3;
                work.alu += (name == "Distance" ? 2 * width : width) + (name == "Normalize" ? n : 0);
                work.transcendentals += 1;
            } else if (name == "Cross") {
                work.alu += 6;
            } else {
                work.alu += n;
            }
            continue;
        }
        if (op == "OpFDiv") {
            // A reciprocal and a multiply per component.
            work.transcendentals += n;
            work.alu += n;
        } else if (op == "OpDot") {
            work.alu += w.size() > at + 2 ? std::max(1, components[valueType[w[at + 2]]]) : 4;
        } else if (op == "OpMatrixTimesVector" || op == "OpVectorTimesMatrix" || op == "OpMatrixTimesMatrix") {
            work.alu += n * 4;
        } else {
            work.alu += n;
        }
    }

    // The costliest path from the entry block; a back edge (a loop left
    // rolled) ends the path, so its body counts once.
    FragmentWork total;
    total.compiled = !order.empty();
    total.discards = discarded;
    total.readsBySampler = readsBySampler;
    std::map<std::string, std::pair<double, FragmentWork>> best;
    std::set<std::string> onPath;
    std::function<const std::pair<double, FragmentWork>&(const std::string&)> walk =
        [&](const std::string& id) -> const std::pair<double, FragmentWork>& {
        const auto known = best.find(id);
        if (known != best.end())
            return known->second;
        onPath.insert(id);
        const Block& block = blocks[id];
        // A loop left rolled: its body once, then what follows the loop.
        if (block.loopHeader)
            onPath.insert(block.merge);
        std::pair<double, FragmentWork> tail{-1.0, FragmentWork{}};
        for (const std::string& next : block.successors) {
            if (onPath.count(next) != 0)
                continue;
            const std::pair<double, FragmentWork>& candidate = walk(next);
            if (candidate.first > tail.first)
                tail = candidate;
        }
        FragmentWork here = block.work;
        Add(here, tail.second);
        if (block.loopHeader) {
            onPath.erase(block.merge);
            Add(here, walk(block.merge).second);
        }
        onPath.erase(id);
        return best[id] = {Weight(here), here};
    };
    if (!order.empty())
        Add(total, walk(order.front()).second);
    for (const auto& [id, block] : blocks)
        total.loopsLeft += block.loopHeader ? 1 : 0;
    return total;
}

FragmentWork CountFragmentWork(const std::string& glslFragmentSource, const CountOptions& options)
{
    FragmentWork failed;
    char folder[] = "/tmp/qg-gpumodel-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        failed.error = "no temporary folder";
        return failed;
    }
    const std::string dir = folder;
    const std::string log = dir + "/log.txt";
    const std::string frag = dir + "/pass.frag";
    WriteFile(frag, glslFragmentSource);
    // Locations and bindings the GL program would get at link are made up:
    // they change no instruction.
    bool ok = Run("glslangValidator -G --aml --amb -S frag -o " + dir + "/raw.spv " + frag, log) &&
              Run("spirv-dis " + dir + "/raw.spv -o " + dir + "/raw.spvasm", log);
    if (ok) {
        // spirv-opt unrolls a loop fully only when it is marked so: every loop
        // is, and those whose count is not fixed stay loops.
        std::string text = ReadFile(dir + "/raw.spvasm");
        if (options.unrollLoops)
            text = std::regex_replace(text, std::regex("(OpLoopMerge %[^ ]+ %[^ ]+) None"), "$1 Unroll");
        WriteFile(dir + "/marked.spvasm", text);
        ok = Run("spirv-as --target-env spv1.0 " + dir + "/marked.spvasm -o " + dir + "/marked.spv", log) &&
             Run("spirv-opt -O " + std::string(options.unrollLoops ? "--loop-unroll -O " : "") + dir +
                     "/marked.spv -o " + dir + "/opt.spv",
                 log) &&
             Run("spirv-dis --no-header " + dir + "/opt.spv -o " + dir + "/opt.spvasm", log);
    }
    FragmentWork work;
    if (ok)
        work = CountDisassembly(ReadFile(dir + "/opt.spvasm"));
    else
        work.error = ReadFile(log);
    std::system(("rm -rf " + dir).c_str());
    return work;
}

} // namespace qggpu
