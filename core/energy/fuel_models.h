#pragma once
// The two per-second fuel models: the speed and acceleration regression of
// every vehicle type, and the power-based model with electric and hybrid
// drives. Rates cover one simulated second: fuel in l/s, species in mg/s,
// electric energy in kW.
#include "core/model/float_arithmetic.h"
#include "core/model/sim.h"

#include <array>

namespace velm {

inline constexpr int kSpecies = 5; // HC, CO, NOx, CO2, PM

// km/h: the regression's tables are fitted up to this speed; a vehicle
// driving faster is priced at it.
inline constexpr float kRegressionSpeedCap = 120.0f;

inline constexpr int kErrTraceFile = 710310;  // a trace file could not be created
inline constexpr int kErrEngineType = 710320; // engine type outside the known list

// Regression model of vehicle type vt2 on link l, between the smoothed speeds
// spds[0] (previous evaluation) and spds[1] (now), km/h. temp is not used.
void environ2(const Sim& s, int vt2, int l, const std::array<float, 2>& spds, float temp,
              float& fuelrat, std::array<float, kSpecies>& confact);

// The speed (km/h) and acceleration (km/h per s) at which the regression of
// type vt2 is evaluated for v and a: held within the type group's bounds.
template <class F> void regression_bounds(int vt2, float& v, float& a);

// Which rates of the regression: those a run prices a second at (a second
// of slowing down no dearer than holding the speed), or the tables' own, as
// fitted (which the plausibility check of a coefficient file looks at).
enum class RegressionRates { priced, as_fitted };

// The regression's rates of type vt2 at speed v (km/h) and acceleration a
// (km/h per s, the grade's share included), evaluated by the arithmetic F of
// float_arithmetic.h: environ2 takes the exact one for a speed or an
// acceleration near zero, which the processor's own would evaluate on its
// slow path once the powers reach the subnormal floats.
template <class F>
void regression_rates(const Sim& s, int vt2, float v, float a, float& fuelrat,
                      std::array<float, kSpecies>& confact,
                      RegressionRates              which = RegressionRates::priced);

// Writes one run-log warning when the power-model type cruising level at
// 50 km/h uses fuel outside 2..60 l/100 km or battery energy outside
// 0.05..0.6 kWh/km: coefficients in the wrong unit, most often.
void check_cruise_use(Sim& s, int type);

// Power at the wheels (kW), v km/h, a m/s2, grade rise over run.
float compute_vehcile_power_at_the_wheels_in_kw(float vehspd_kmh, float veh_acc_ms,
                                                float link_grade, float veh_mass, float gravity,
                                                float cr0, float cr1, float cr2, float cd, float ch,
                                                float af);

// Power model for trip car (slot vid, type veh_type) on link nl. vehspd
// (km/h) and veh_acc (m/s2) are rounded in place to 0.1. Fills the trip's
// battery state on first use, moves its charge when it drives electric and
// writes the plug-in hybrid traces.
void kzcpxm_fuel_rate(Sim& s, int car, int vid, int veh_type, int nl, float& vehspd, float& veh_acc,
                      int t, float& fuelrat, float& energy_rate, float& tem_val, float& tem_par3);
// Battery power (W, positive discharging) of one second on the slot's current
// link, and the trip's charge update.
void compute_elec_eng_rate(Sim& s, int car, int vid, int veh_type, float vehspd1, float veh_acc,
                           int t, float& p_batt);
// Adds one second to the slot's power-model sums veh_vsp_param(vid, 1..8).
void update_kzcpfm_vsp(Sim& s, int vid, int veh_type, float vehspd, float veh_acc, float tem_val,
                       float tem_par3);
// The older variant on the slot's own speed and acceleration; kept for
// comparison, no step of a run calls it.
void kzcpfm_fuel_rate(Sim& s, int car, int vid, int veh_type, float& vehspd, float& veh_acc, int t,
                      float& fuelrat, float& energy_rate, float& tem_val, float& tem_par3);

// What one second of the power model would cost, for pricing trial
// trajectories: the same arithmetic as kzcpxm_fuel_rate on copies of the
// values, reading the trip's battery state (or the state its first evaluation
// would fill) and changing nothing.
struct PowerRates {
    float fuel = 0.0f;     // l/s
    float energy = 0.0f;   // kW
    float tem_val = 0.0f;  // W/kg, with the aerodynamic term
    float tem_par3 = 0.0f; // W/kg, without it
};
PowerRates kzcpxm_price(const Sim& s, int car, int vid, int veh_type, int nl, float vehspd,
                        float veh_acc);

} // namespace velm
