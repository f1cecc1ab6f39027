// Reads the JSON of one kernelsweep run and that run's wall-clock seconds, and
// prints the ratios the sweep's work order is judged by:
//   - host items derived / distinct items (1.00 when every item is derived once,
//     whatever the kernels and passes that check it);
//   - wall time / max(total kernel time, the host's one derivation of the items):
//     how close the sweep comes to the slower of its two workers;
//   - the spread of each repeated figure, and each kernel against the first.
//
// Usage: sweep_figures RESULT.json WALL_SECONDS

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sweep_figures RESULT.json WALL_SECONDS\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.contains("host") || !json.contains("runs")) {
        std::fprintf(stderr, "sweep_figures: %s is no kernelsweep result\n", argv[1]);
        return 2;
    }
    const double wall = std::atof(argv[2]);
    const nlohmann::json& host = json.at("host");
    const double derived = host.at("derived_items").get<double>();
    const double distinct = host.at("reference_items").get<double>();
    const double deriving = host.at("reference_seconds").get<double>();
    double kernelSeconds = 0;
    for (const nlohmann::json& run : json.at("runs"))
        kernelSeconds += run.at("kernel_seconds").get<double>();

    std::printf("host items derived / distinct items: %.3f (%.0f / %.0f; goal 1.00)\n", derived / distinct, derived,
                distinct);
    const double slower = std::max(kernelSeconds, deriving);
    std::printf("wall / max(kernel time, one host derivation): %.3f (%.3f s / max(%.3f s, %.3f s); goal at most 1.10)\n",
                wall / slower, wall, kernelSeconds, deriving);
    if (json.contains("pace"))
        std::printf("pace: %s-bound, the devices waited %.3f s for the host, the host %.3f s for the devices\n",
                    json.at("pace").at("bound").get<std::string>().c_str(),
                    json.at("pace").at("devices_waited_seconds").get<double>(),
                    json.at("pace").at("host_waited_seconds").get<double>());
    for (const nlohmann::json& row : json.value("speed", nlohmann::json::array())) {
        const nlohmann::json& rate = row.at("items_per_second");
        std::printf("spread of %s on %s, device %d over %d passes: %.3f (max / min %.3f)%s\n",
                    row.at("kernel").get<std::string>().c_str(), row.at("scenario").get<std::string>().c_str(),
                    row.at("device_index").get<int>(), row.at("passes").get<int>(), row.at("spread").get<double>(),
                    rate.at("max").get<double>() / rate.at("min").get<double>(),
                    row.at("too_short_to_time").get<bool>() ? ", too short to time" : "");
    }
    for (const nlohmann::json& c : json.value("comparisons", nlohmann::json::array()))
        std::printf("%s / %s on %s: %.3f (%.3f to %.3f pass by pass)\n", c.at("kernel").get<std::string>().c_str(),
                    c.at("baseline").get<std::string>().c_str(), c.at("scenario").get<std::string>().c_str(),
                    c.at("ratio_median").get<double>(), c.at("ratio_min").get<double>(),
                    c.at("ratio_max").get<double>());
    return 0;
}
