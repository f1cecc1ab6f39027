#include <fstream>
#include <sstream>

#include "test_equipment/fake_opencl/escaping.h"
#include "test_equipment/fake_opencl/fake_opencl.h"

namespace fakecl {

namespace {

Call parseCall(std::istringstream& fields) {
    Call call;
    std::string handles;
    fields >> call.function >> call.occurrence >> call.status >> handles;
    call.badHandle = handles == "bad";
    std::string field;
    while (fields >> field) {
        const std::size_t equals = field.find('=');
        call.args.push_back({field.substr(0, equals), unescapeField(field.substr(equals + 1))});
    }
    return call;
}

LifeEvent parseEvent(std::istringstream& fields) {
    LifeEvent event{LifeAction::Create, "", 0};
    std::string action;
    fields >> action >> event.object >> event.references;
    if (action == "retain") event.action = LifeAction::Retain;
    if (action == "release") event.action = LifeAction::Release;
    return event;
}

}  // namespace

CallLog readLogFile(const std::string& path) {
    CallLog log;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "call") log.calls.push_back(parseCall(fields));
        if (kind == "object") log.events.push_back(parseEvent(fields));
    }
    return log;
}

}  // namespace fakecl
