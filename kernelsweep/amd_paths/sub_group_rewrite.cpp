/*
 * Decides which functions of an OpenCL source need a sub-group scratch buffer and adds it through
 * text edits at offsets read from clang's JSON syntax trees. TreeWalk records each function
 * declaration and call with its places, tracking the file across locations where the dump leaves
 * it out. rewriteForSubGroups merges these records over all trees and finds the functions that
 * reach a sub-group built-in. It stops with the source unchanged when divergentSubGroupCalls
 * reports any call. Otherwise each kernel that reaches a value-exchanging built-in declares the
 * scratch in local memory at the top of its body, the other such functions take it as a last
 * parameter, and their calls pass it on; edits go in only when every place they need lies in the
 * source itself.
 */
#include "kernelsweep/amd_paths/sub_group_rewrite.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "kernelsweep/amd_paths/sub_group_uniformity.h"
#include "kernelsweep/amd_paths/syntax_tree.h"

namespace kernelsweep::amd_paths {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kNowhere = std::string::npos;

// The name clang gives a source read from standard input.
const char* const kMainFile = "<stdin>";

// A place in the source as the tree gives it: its offset and token length,
// and whether it lies in the source itself (not in a header, not inside a
// macro's expansion), where text can be inserted.
struct Place {
    std::size_t offset = kNowhere;
    std::size_t tokenLength = 0;
    bool writable = false;
};

struct FunctionDeclaration {
    std::string name;
    bool kernel = false;
    Place name_;          // the function's name
    Place lastParameter;  // the end of its last parameter; offset kNowhere without one
    Place body;           // its opening brace; offset kNowhere for a declaration alone
};

struct Call {
    std::string caller;  // the function the call is in
    std::string callee;
    Place closing;       // the call's closing parenthesis
    // Counts the children after the first, which is the callee expression: f() gives 0 and f(a, b)
    // gives 2.
    std::size_t arguments = 0;
};

// Walks a tree in the order clang wrote it. The dump leaves out a place's
// file when it is the same as the last place written, so the file is followed
// in that order.
class TreeWalk {
  public:
    // A node's own fields are read before its inner children, because place() moves the followed
    // file as it goes and must see the locations in the dump's order.
    void walk(const Json& node, const std::string& function) {
        if (!node.is_object()) return;
        Place begin, end, loc;
        for (auto item = node.begin(); item != node.end(); ++item) {
            if (item.key() == "inner") continue;
            if (item.key() == "range" && item->is_object()) {
                if (item->contains("begin")) begin = place((*item)["begin"]);
                if (item->contains("end")) end = place((*item)["end"]);
            } else if (item.key() == "loc") {
                loc = place(*item);
            } else {
                scan(*item);
            }
        }
        const std::string kind = node.value("kind", "");
        const Json* inner = node.contains("inner") ? &node["inner"] : nullptr;
        // Calls under a FunctionDecl are credited to it; calls outside any function get an empty
        // caller, which reaching later ignores.
        std::string within = function;
        std::size_t declaration = kNowhere;
        if (kind == "FunctionDecl") {
            FunctionDeclaration d;
            d.name = node.value("name", "");
            d.name_ = loc;
            if (inner)
                for (const Json& child : *inner)
                    d.kernel = d.kernel || child.value("kind", "") == "OpenCLKernelAttr";
            declaration = functions.size();
            functions.push_back(d);
            within = d.name;
        } else if (kind == "CallExpr" && inner && !inner->empty()) {
            calls.push_back({function, calleeOf((*inner)[0]), end, inner->size() - 1});
        }
        if (inner) {
            for (const Json& child : *inner) {
                walk(child, within);
                if (declaration == kNowhere) continue;
                const std::string childKind = child.value("kind", "");
                // Each walk(child) leaves lastBegin_ and lastEnd_ at that child's range, so the
                // last ParmVarDecl gives the end of the final parameter and the CompoundStmt gives
                // its opening brace.
                if (childKind == "ParmVarDecl") functions[declaration].lastParameter = lastEnd_;
                if (childKind == "CompoundStmt") functions[declaration].body = lastBegin_;
            }
        }
        // These are set after the children, so the parent sees this node's range and not a
        // descendant's.
        lastBegin_ = begin;
        lastEnd_ = end;
    }

    std::vector<FunctionDeclaration> functions;
    std::vector<Call> calls;

  private:
    Place place(const Json& location) {
        if (!location.is_object()) return {};
        if (location.contains("spellingLoc") || location.contains("expansionLoc")) {
            // Inside a macro's expansion: where the macro is used, for messages only.
            Place used;
            // Both sides are read so that the followed file stays current, although only the
            // expansionLoc side is returned.
            for (auto side = location.begin(); side != location.end(); ++side) {
                if (!side->is_object()) continue;
                const Place at = place(*side);
                if (side.key() == "expansionLoc") used = at;
            }
            used.writable = false;
            return used;
        }
        // A location without a file keeps the last file read, which is why file_ lives across
        // calls.
        if (location.contains("file")) file_ = location["file"].get<std::string>();
        Place at;
        if (location.contains("offset")) at.offset = location["offset"].get<std::size_t>();
        at.tokenLength = location.value("tokLen", std::size_t{0});
        // A place is writable only when it has an offset, lies in <stdin>, and is not reached
        // through an include.
        at.writable = at.offset != kNowhere && file_ == kMainFile && !location.contains("includedFrom");
        return at;
    }

    // Places inside other fields, read only to follow the file.
    void scan(const Json& value) {
        if (value.is_array()) {
            for (const Json& item : value)
                scan(item);
        } else if (value.is_object()) {
            // An object with an offset or a spellingLoc is treated as a location: it is read once
            // and not searched further.
            if (value.contains("offset") || value.contains("spellingLoc")) {
                place(value);
                return;
            }
            for (const Json& item : value)
                scan(item);
        }
    }

    // Follows the first child of each node down to a DeclRefExpr; any other shape gives an empty
    // name.
    static std::string calleeOf(Json node) {
        while (node.is_object()) {
            if (node.value("kind", "") == "DeclRefExpr" && node.contains("referencedDecl"))
                return node["referencedDecl"].value("name", "");
            if (!node.contains("inner") || node["inner"].empty()) return "";
            node = Json(node["inner"][0]);
        }
        return "";
    }

    std::string file_;
    Place lastBegin_, lastEnd_;  // the range of the node walked last
};

// The offset of the next character of text from `from` on that is not space
// or inside a comment; kNowhere at the end.
std::size_t nextCode(const std::string& text, std::size_t from) {
    while (from < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[from]))) {
            ++from;
        } else if (text.compare(from, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", from + 2);
            if (end == std::string::npos) return kNowhere;
            from = end + 2;
        } else if (text.compare(from, 2, "//") == 0) {
            // When no newline is left, find gives npos and the loop ends in kNowhere, just as an
            // unclosed block comment does.
            from = text.find('\n', from);
        } else {
            return from;
        }
    }
    return kNowhere;
}

unsigned lineAt(const std::string& text, std::size_t offset) {
    return 1 + static_cast<unsigned>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

struct Edit {
    std::size_t erase = 0;
    std::string insert;
};

}  // namespace

// These are the built-ins that exchange values between a sub-group's work-items; only functions
// that reach them need the scratch.
bool exchangesValues(const std::string& builtin) {
    static const std::set<std::string> names{
        "sub_group_broadcast",          "sub_group_any",
        "sub_group_all",                "sub_group_shuffle",
        "sub_group_shuffle_xor",        "sub_group_reduce_add",
        "sub_group_reduce_min",         "sub_group_reduce_max",
        "sub_group_scan_inclusive_add", "sub_group_scan_inclusive_min",
        "sub_group_scan_inclusive_max", "sub_group_scan_exclusive_add",
        "sub_group_scan_exclusive_min", "sub_group_scan_exclusive_max"};
    return names.count(builtin) > 0;
}

bool isSubGroupBuiltin(const std::string& name) {
    static const std::set<std::string> others{"get_sub_group_size",    "get_max_sub_group_size",
                                              "get_num_sub_groups",    "get_enqueued_num_sub_groups",
                                              "get_sub_group_id",      "get_sub_group_local_id",
                                              "sub_group_barrier"};
    return exchangesValues(name) || others.count(name) > 0;
}

SubGroupRewrite rewriteForSubGroups(const std::string& source, const std::vector<std::string>& syntaxTrees) {
    SubGroupRewrite rewrite;
    rewrite.text = source;
    std::map<std::string, std::vector<FunctionDeclaration>> declarations;
    std::vector<Call> calls;
    std::size_t firstDivergent = kNowhere;
    bool divergent = false;
    for (const std::string& tree : syntaxTrees) {
        const Json parsed = parseSyntaxTree(tree);
        if (parsed.is_discarded()) continue;
        TreeWalk walk;
        walk.walk(parsed, "");
        for (const FunctionDeclaration& d : walk.functions)
            if (d.name_.writable || d.body.offset != kNowhere) declarations[d.name].push_back(d);
        calls.insert(calls.end(), walk.calls.begin(), walk.calls.end());
        // Any divergent call stops the rewrite; firstDivergent stays kNowhere when none of these
        // calls has an offset.
        for (const DivergentCall& call : divergentSubGroupCalls(parsed)) {
            divergent = true;
            firstDivergent = std::min(firstDivergent, call.offset);
        }
    }
    // The functions whose code reaches a call of the given kind, directly or through others.
    const auto reaching = [&](bool (*kind)(const std::string&)) {
        // Starts with the direct callers, then adds callers of reached functions until a pass adds
        // none; the set only grows, so the loop ends. For example, if k calls f and f calls
        // sub_group_broadcast, the set is {f} and then {f, k}.
        std::set<std::string> reached;
        for (const Call& call : calls)
            if (kind(call.callee) && !call.caller.empty()) reached.insert(call.caller);
        for (bool grown = true; grown;) {
            grown = false;
            for (const Call& call : calls)
                if (reached.count(call.callee) && !call.caller.empty() && reached.insert(call.caller).second)
                    grown = true;
        }
        return reached;
    };
    const std::set<std::string> needing = reaching(exchangesValues);
    const auto isKernel = [&](const std::string& name) {
        const auto found = declarations.find(name);
        if (found == declarations.end()) return false;
        return std::any_of(found->second.begin(), found->second.end(),
                           [](const FunctionDeclaration& d) { return d.kernel; });
    };
    // usesSubGroups and kernels are filled even when the rewrite stops below; kernels come in name
    // order.
    for (const std::string& name : reaching(isSubGroupBuiltin)) {
        rewrite.usesSubGroups = true;
        if (isKernel(name)) rewrite.kernels.push_back(name);
    }

    if (divergent) {
        rewrite.notUniform = firstDivergent == kNowhere ? std::string("in a macro or a header")
                                                        : "line " + std::to_string(lineAt(source, firstDivergent));
        return rewrite;
    }

    // Keyed by offset, so a place seen again, such as one declaration or call found in two trees,
    // gets a single edit, and the edits can be applied from the end.
    std::map<std::size_t, Edit> edits;  // by offset
    std::string unreachable;
    // Only the first reason is kept; needing is walked in name order, before the calls.
    const auto refuse = [&](std::size_t offset, const std::string& why) {
        if (unreachable.empty())
            unreachable = why + (offset == kNowhere ? "" : " at line " + std::to_string(lineAt(source, offset)));
    };
    const std::string parameter = std::string("local ulong* ") + kSubGroupScratch;
    for (const std::string& name : needing) {
        const auto found = declarations.find(name);
        if (found == declarations.end()) {
            refuse(kNowhere, "the function " + name + " is not in the source itself");
            continue;
        }
        const bool kernel = isKernel(name);
        for (const FunctionDeclaration& d : found->second) {
            // A kernel keeps its signature: each of its definitions declares the scratch just
            // after the opening brace, and its prototypes are left alone.
            if (kernel) {
                if (d.body.offset == kNowhere) continue;
                if (!d.body.writable) {
                    refuse(d.body.offset, "the body of kernel " + name + " is in a macro or a header");
                    continue;
                }
                edits[d.body.offset + 1] = {0, std::string(" local ulong ") + kSubGroupScratch +
                                                   "[KERNELSWEEP_SG_MAX_GROUP];"};
                continue;
            }
            // The parameter goes before the list's closing parenthesis.
            const Place& after = d.lastParameter.offset != kNowhere ? d.lastParameter : d.name_;
            // Searches on from the end of the last parameter's final token, or from the end of the
            // name, past spaces and comments; an unwritable place gives kNowhere and therefore a
            // refusal.
            const std::size_t from = after.writable ? nextCode(source, after.offset + after.tokenLength) : kNowhere;
            if (d.lastParameter.offset != kNowhere) {
                if (from == kNowhere || source[from] != ')') {
                    refuse(after.offset, "the parameters of " + name + " are in a macro or a header");
                    continue;
                }
                // In f(int a, int b), the search after b stops on ')', and ', ' plus the parameter
                // is inserted before it.
                edits[from] = {0, ", " + parameter};
                continue;
            }
            const std::size_t open = from;
            const std::size_t close = open == kNowhere ? kNowhere : source.find(')', open);
            if (open == kNowhere || source[open] != '(' || close == std::string::npos) {
                refuse(after.offset, "the parameters of " + name + " are in a macro or a header");
                continue;
            }
            // Without parameters, the text between the parentheses is replaced, so f(void) and f(
            // ) both end up holding only the parameter.
            edits[open + 1] = {close - open - 1, parameter};
        }
    }
    for (const Call& call : calls) {
        // A function that makes such a call is itself in needing, so the scratch is in scope
        // there, either as its parameter or as its kernel's local array.
        if (!needing.count(call.callee) || isKernel(call.callee)) continue;
        if (!call.closing.writable) {
            refuse(call.closing.offset, "the call to " + call.callee + " is in a macro or a header");
            continue;
        }
        // f(x) gets ', ' and the scratch before ')', while f() gets the scratch alone.
        edits[call.closing.offset] = {0, call.arguments > 0 ? std::string(", ") + kSubGroupScratch
                                                            : std::string(kSubGroupScratch)};
    }
    // A single refusal leaves the text as the source, because the edits go in together or not at
    // all.
    if (!unreachable.empty()) {
        rewrite.unreachable = unreachable;
        return rewrite;
    }
    // Edits are applied from the highest offset down, so each replacement leaves the offsets still
    // to come where they were.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        rewrite.text.replace(edit->first, edit->second.erase, edit->second.insert);
    return rewrite;
}

}  // namespace kernelsweep::amd_paths
