/*
 * Finds the calls of waiting sub-group built-ins that only part of a work-group may reach, across
 * the top-level functions of clang's JSON tree. Divergence first gathers each function's body and
 * parameter ids. It then walks every body repeatedly, growing three sets: declarations whose
 * values vary, functions whose results vary, and functions called where control is divergent. The
 * walk ends after a pass that adds nothing. The calls recorded under divergent control come back
 * in order of source offset.
 */
#include "kernelsweep/amd_paths/sub_group_uniformity.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "kernelsweep/amd_paths/sub_group_rewrite.h"
#include "kernelsweep/amd_paths/syntax_tree.h"

namespace kernelsweep::amd_paths {
namespace {

using Json = nlohmann::ordered_json;

// Built-ins whose result differs between the work-items of one work-group.
bool variesByWorkItem(const std::string& name) {
    static const std::set<std::string> ids{"get_global_id",       "get_local_id",           "get_global_linear_id",
                                           "get_local_linear_id", "get_sub_group_local_id", "get_sub_group_id",
                                           "get_sub_group_size"};
    // rfind with position 0 tests a prefix, so atomic_inc and atom_add both count as varying
    // whatever their arguments.
    return ids.count(name) > 0 || exchangesValues(name) || name.rfind("atomic_", 0) == 0 || name.rfind("atom_", 0) == 0;
}

// The calls every work-item of the group must reach on the emulation.
bool waitsForTheGroup(const std::string& name) {
    return exchangesValues(name) || name == "sub_group_barrier";
}

// Returns a reference into the node, or to a static empty string when the node is not an object or
// has no string kind, so callers may compare any value without checks.
const std::string& kindOf(const Json& node) {
    static const std::string none;
    if (!node.is_object()) return none;
    const auto found = node.find("kind");
    return found != node.end() && found->is_string() ? found->get_ref<const std::string&>() : none;
}

const Json& children(const Json& node) {
    static const Json empty = Json::array();
    if (!node.is_object()) return empty;
    const auto found = node.find("inner");
    return found != node.end() && found->is_array() ? *found : empty;
}

std::string stringField(const Json& node, const char* key) {
    if (!node.is_object()) return "";
    const auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : "";
}

// Follows each node's first child, for example from a CallExpr through an ImplicitCastExpr to the
// DeclRefExpr of the callee, and returns the name that reference points to; the result is empty
// when the chain ends first.
std::string calleeOf(const Json& call) {
    const Json* node = &call;
    while (true) {
        const Json& inner = children(*node);
        if (kindOf(*node) == "DeclRefExpr" && node->contains("referencedDecl"))
            return stringField((*node)["referencedDecl"], "name");
        if (inner.empty()) return "";
        node = &inner[0];
    }
}

// The byte offset where the node begins. For a node written inside a macro, it is the offset of
// the place where the macro is expanded. It is npos when the range, its begin or an unsigned
// offset is absent.
std::size_t offsetOf(const Json& node) {
    if (!node.is_object() || !node.contains("range")) return std::string::npos;
    const Json& range = node["range"];
    if (!range.is_object() || !range.contains("begin")) return std::string::npos;
    const Json* begin = &range["begin"];
    if (begin->contains("expansionLoc")) begin = &(*begin)["expansionLoc"];
    const auto offset = begin->find("offset");
    return offset != begin->end() && offset->is_number_unsigned() ? offset->get<std::size_t>() : std::string::npos;
}

// How control left a statement where it was divergent: by a return (the rest
// of the function is then divergent) or by a break or continue (the rest of
// the loop's body, and its later iterations).
struct Exits {
    bool fromFunction = false;
    bool fromLoop = false;
    Exits& operator|=(const Exits& other) {
        fromFunction = fromFunction || other.fromFunction;
        fromLoop = fromLoop || other.fromLoop;
        return *this;
    }
};

// Keeps pointers into the tree given to its constructor, so that tree must outlive it.
class Divergence {
  public:
    explicit Divergence(const Json& tree) {
        for (const Json& declaration : children(tree)) {
            if (kindOf(declaration) != "FunctionDecl") continue;
            const std::string name = stringField(declaration, "name");
            std::vector<std::string> parameters;
            for (const Json& child : children(declaration)) {
                // Parameters are kept by the tree's id, the same key varying_ uses. Each
                // declaration of a name adds its own list, so a varying argument is marked in both
                // a prototype and a definition.
                if (kindOf(child) == "ParmVarDecl") parameters.push_back(stringField(child, "id"));
                if (kindOf(child) == "CompoundStmt") bodies_.push_back({name, &child});
            }
            parameters_[name].push_back(parameters);
        }
        // Each pass only adds to what varies, so the passes end.
        for (bool more = true; more;) {
            changed_ = false;
            for (const auto& [name, body] : bodies_) {
                function_ = name;
                // A function called under divergent control in an earlier pass has its whole body
                // walked as divergent; a fact found late in one pass reaches earlier bodies in the
                // next.
                walk(*body, divergentFunctions_.count(name) > 0);
            }
            more = changed_;
        }
    }

    std::vector<DivergentCall> calls() const {
        std::vector<DivergentCall> found;
        // found_ is keyed by offset, so the calls come sorted by offset, and two calls at the same
        // offset, such as from one macro expansion, give a single entry.
        for (const auto& [offset, builtin] : found_)
            found.push_back({builtin, offset});
        return found;
    }

  private:
    void mark(std::set<std::string>& set, const std::string& item) {
        // changed_ is set only by a new, non-empty item, so a pass that learns nothing ends the
        // constructor's loop.
        if (!item.empty() && set.insert(item).second) changed_ = true;
    }

    // A reference is judged by its declaration's mark alone; a call varies by its callee, or else
    // by any argument.
    bool varies(const Json& node) const {
        const std::string& kind = kindOf(node);
        if (kind == "DeclRefExpr" && node.contains("referencedDecl"))
            return varying_.count(stringField(node["referencedDecl"], "id")) > 0;
        if (kind == "CallExpr") {
            const std::string callee = calleeOf(node);
            if (variesByWorkItem(callee) || varyingFunctions_.count(callee)) return true;
        }
        for (const Json& child : children(node))
            if (varies(child)) return true;
        return false;
    }

    // The variable an assignment writes: the array, the pointer or the variable itself.
    void markWritten(const Json& target) {
        const std::string& kind = kindOf(target);
        const Json& inner = children(target);
        if (kind == "DeclRefExpr" && target.contains("referencedDecl")) {
            mark(varying_, stringField(target["referencedDecl"], "id"));
        } else if (kind == "BinaryOperator") {
            for (const Json& side : inner)
                if (stringField(side.value("type", Json::object()), "qualType").find('*') != std::string::npos)
                    markWritten(side);
        } else if (!inner.empty()) {
            markWritten(inner[0]);
        }
    }

    Exits walkAll(const Json& node, bool divergent) {
        Exits exits;
        for (const Json& child : children(node))
            exits |= walk(child, divergent);
        return exits;
    }

    // The initialiser runs once under the outer divergence. The condition, body and step are
    // divergent when the loop is entered under divergence or its condition varies.
    Exits walkLoop(const Json* before, const Json& condition, const Json* step, const Json& body, bool divergent) {
        if (before) walk(*before, divergent);
        bool inLoop = divergent || varies(condition);
        walk(condition, inLoop);
        Exits exits = walk(body, inLoop);
        if (step) walk(*step, inLoop);
        if (exits.fromLoop && !inLoop) {
            // Some work-items left early: the later iterations are divergent.
            inLoop = true;
            walk(condition, true);
            exits = walk(body, true);
            if (step) walk(*step, true);
        }
        exits.fromLoop = false;
        return exits;
    }

    Exits walk(const Json& node, bool divergent) {
        const std::string& kind = kindOf(node);
        const Json& inner = children(node);
        if (kind == "CompoundStmt") {
            Exits exits;
            for (const Json& child : inner) {
                const Exits left = walk(child, divergent);
                // Example: in if (get_local_id(0) == 0) return; followed by a sub_group_barrier
                // call, the return gives fromFunction, so the barrier after it is walked as
                // divergent.
                if (left.fromFunction || left.fromLoop) divergent = true;
                exits |= left;
            }
            return exits;
        }
        if (kind == "IfStmt") {
            // The condition comes after an init statement and a condition variable when they are
            // present; with hasInit alone it is inner[1]. The branches after it are divergent when
            // it varies.
            std::size_t at = (node.value("hasInit", false) ? 1 : 0) + (node.value("hasVar", false) ? 1 : 0);
            if (inner.size() <= at) return walkAll(node, divergent);
            Exits exits;
            for (std::size_t i = 0; i <= at; ++i)
                exits |= walk(inner[i], divergent);
            const bool branches = divergent || varies(inner[at]);
            for (std::size_t i = at + 1; i < inner.size(); ++i)
                exits |= walk(inner[i], branches);
            return exits;
        }
        // With five children, the condition is inner[2], the step inner[3] and the body inner[4].
        if (kind == "ForStmt" && inner.size() == 5)
            return walkLoop(&inner[0], inner[2], &inner[3], inner[4], divergent);
        if (kind == "WhileStmt" && inner.size() >= 2)
            return walkLoop(inner.size() > 2 ? &inner[0] : nullptr, inner[inner.size() - 2], nullptr, inner.back(),
                            divergent);
        if (kind == "DoStmt" && inner.size() == 2) return walkLoop(nullptr, inner[1], nullptr, inner[0], divergent);
        if (kind == "SwitchStmt" && inner.size() >= 2) {
            Exits exits = walk(inner[inner.size() - 2], divergent);
            exits |= walk(inner.back(), divergent || varies(inner[inner.size() - 2]));
            return exits;
        }
        if (kind == "ConditionalOperator" || kind == "BinaryConditionalOperator" ||
            (kind == "BinaryOperator" &&
             (stringField(node, "opcode") == "&&" || stringField(node, "opcode") == "||"))) {
            // Only the first operand runs in every work-item. The others, such as the call in lid
            // < 4 && sub_group_any(x), are divergent when it varies.
            if (inner.empty()) return {};
            Exits exits = walk(inner[0], divergent);
            const bool rest = divergent || varies(inner[0]);
            for (std::size_t i = 1; i < inner.size(); ++i)
                exits |= walk(inner[i], rest);
            return exits;
        }
        if (kind == "ReturnStmt") {
            Exits exits = walkAll(node, divergent);
            // A result returned under divergence, or a varying returned value, makes every call of
            // this function vary in later passes. A uniform return leaves the rest of the function
            // uniform.
            if (divergent || varies(node)) mark(varyingFunctions_, function_);
            exits.fromFunction = exits.fromFunction || divergent;
            return exits;
        }
        // A break or continue, and a goto for both kinds of exit, counts as an exit only when
        // reached under divergence.
        if (kind == "BreakStmt" || kind == "ContinueStmt") return {false, divergent};
        if (kind == "GotoStmt" || kind == "IndirectGotoStmt") return {divergent, divergent};
        if (kind == "VarDecl") {
            const Exits exits = walkAll(node, divergent);
            if (!inner.empty() && (divergent || varies(node))) mark(varying_, stringField(node, "id"));
            return exits;
        }
        if (kind == "CompoundAssignOperator" || (kind == "BinaryOperator" && stringField(node, "opcode") == "=")) {
            const Exits exits = walkAll(node, divergent);
            // varies looks at the target too, so a[get_local_id(0)] = 0 marks a even though the
            // stored value is uniform.
            if (!inner.empty() && (divergent || varies(node))) markWritten(inner[0]);
            return exits;
        }
        if (kind == "UnaryOperator" && (stringField(node, "opcode") == "++" || stringField(node, "opcode") == "--")) {
            const Exits exits = walkAll(node, divergent);
            // Stepping a uniform value in every work-item keeps it uniform, so only a divergent ++
            // or -- marks.
            if (!inner.empty() && divergent) markWritten(inner[0]);
            return exits;
        }
        if (kind == "CallExpr" && !inner.empty()) {
            const Exits exits = walkAll(node, divergent);
            const std::string callee = calleeOf(node);
            // inner[0] is the callee and the arguments follow. The offset keys found_, so a call
            // seen again in a later pass is stored once.
            if (divergent && waitsForTheGroup(callee)) found_.emplace(offsetOf(node), callee);
            if (divergent) mark(divergentFunctions_, callee);
            bool anyVaries = false;
            for (std::size_t i = 1; i < inner.size(); ++i) {
                if (!varies(inner[i])) continue;
                anyVaries = true;
                const auto declarations = parameters_.find(callee);
                if (declarations == parameters_.end()) continue;
                for (const std::vector<std::string>& parameters : declarations->second)
                    if (i - 1 < parameters.size()) mark(varying_, parameters[i - 1]);
            }
            // What the callee writes through a pointer may then vary.
            if (divergent || anyVaries)
                for (std::size_t i = 1; i < inner.size(); ++i)
                    if (stringField(inner[i].value("type", Json::object()), "qualType").find('*') != std::string::npos)
                        markWritten(inner[i]);
            return exits;
        }
        return walkAll(node, divergent);
    }

    std::vector<std::pair<std::string, const Json*>> bodies_;
    std::map<std::string, std::vector<std::vector<std::string>>> parameters_;
    std::set<std::string> varying_;  // declarations, by the tree's id
    std::set<std::string> varyingFunctions_, divergentFunctions_;
    std::map<std::size_t, std::string> found_;  // by offset
    std::string function_;
    bool changed_ = false;
};

}  // namespace

std::vector<DivergentCall> divergentSubGroupCalls(const Json& syntaxTree) {
    return Divergence(syntaxTree).calls();
}

std::vector<DivergentCall> divergentSubGroupCalls(const std::string& syntaxTree) {
    const Json parsed = parseSyntaxTree(syntaxTree);
    // Text that is not JSON gives no divergent calls, the same result as a uniform kernel.
    if (parsed.is_discarded()) return {};
    return divergentSubGroupCalls(parsed);
}

}  // namespace kernelsweep::amd_paths
