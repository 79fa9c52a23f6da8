// Level-cruise fuel use of the built-in regression coefficients: one line per
// vehicle type with l/100 km at 40, 50, ..., 120 km/h, or at the speeds given
// on the command line (km/h, above 0 and up to the speed the regression is
// fitted to). For checking the coefficients against what such vehicles are
// known to burn, and what a run's vehicles burn at the speed they drive.
//
//   velm_fuel_table [SPEED ...]
#include "core/energy/fuel_coefficients.h"
#include "core/energy/fuel_models.h"
#include "core/model/vehicle_type_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The speeds of the command line, or the default columns. Empty when one
// is not a speed the table covers.
std::vector<double> speeds_of(int argc, char** argv, bool& defaults) {
    std::vector<double> out;
    defaults = argc < 2;
    if (defaults) {
        for (int v = 40; v <= 120; v += 10) out.push_back(v);
        return out;
    }
    for (int k = 1; k < argc; ++k) {
        char*        end = nullptr;
        const double v = std::strtod(argv[k], &end);
        if (end == argv[k] || *end != '\0' || !(v > 0.0) ||
            v > static_cast<double>(velm::kRegressionSpeedCap)) {
            std::fprintf(stderr, "velm_fuel_table: %s is not a speed above 0 and up to %g km/h\n",
                         argv[k], static_cast<double>(velm::kRegressionSpeedCap));
            return {};
        }
        out.push_back(v);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    namespace bf = velm::builtin_fuel;
    bool                      defaults = true;
    const std::vector<double> speeds = speeds_of(argc, argv, defaults);
    if (speeds.empty()) return 2;
    std::printf("type");
    for (double v : speeds)
        if (defaults)
            std::printf(" %6d", static_cast<int>(v));
        else
            std::printf(" %6.1f", v);
    std::printf("   name\n");
    for (int t = 1; t <= velm::kVehicleTypes; ++t) {
        const auto& k = bf::coefficients()[static_cast<std::size_t>(t - 1)];
        std::printf("%4d", t);
        for (double v : speeds) {
            double x = 0.0;
            for (int i = 0; i < velm::kFuelPowers; ++i)
                x +=
                    k[static_cast<std::size_t>(velm::fuel_coef_index(1, 1, i, 0))] * std::pow(v, i);
            const double litres_per_s = std::exp(x);
            std::printf(" %6.2f", litres_per_s * 3600.0 * 100.0 / v);
        }
        const auto& row = velm::builtin_vehicle_types::kTypes[static_cast<std::size_t>(t - 1)];
        std::printf("   %.*s\n", static_cast<int>(row.name.size()), row.name.data());
    }
    return 0;
}
