#include "lab/speed.h"

#include "lab/decimal_number.h"

#include <algorithm>
#include <cmath>

namespace lab {

const transport_form_row* find_transport_form(std::string_view name)
{
    for (const transport_form_row& row : transport_forms)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::string transport_form_name_list()
{
    std::string list;
    for (const transport_form_row& row : transport_forms)
        list += (list.empty() ? "" : ", ") + std::string(row.name);
    return list;
}

bool is_constant_speed(std::string_view text) { return static_cast<bool>(read_decimal(text)); }

or_fault<user_expression> varying_speed_from_text(std::string_view text)
{
    return user_expression::from_text(std::string(text), "a speed is a number, or an expression in x",
                                      std::string(speed_option), 'x');
}

namespace {

// x_j = j dx and x_j + dx/2 = (j + 1/2) dx, each one rounded product, as the
// grid's positions are.
double point_position(int j, double grid_spacing) { return static_cast<double>(j) * grid_spacing; }

double interface_position(int j, double grid_spacing)
{
    return (static_cast<double>(j) + 0.5) * grid_spacing;
}

} // namespace

std::optional<double> largest_speed(const user_expression& speed, int points, double grid_spacing)
{
    double largest = 0.0;
    for (int j = 0; j < points; ++j)
        for (const double x : {point_position(j, grid_spacing), interface_position(j, grid_spacing)}) {
            const double a = speed(x);
            if (!std::isfinite(a))
                return std::nullopt;
            largest = std::max(largest, std::fabs(a));
        }
    return largest;
}

std::vector<double> local_courant_numbers(const user_expression& speed, transport_form form, int points, int ghosts,
                                          double grid_spacing, double time_step, bool wraps)
{
    std::vector<double> courant(static_cast<std::size_t>(points + 2 * ghosts));
    for (int j = -ghosts; j < points + ghosts; ++j) {
        const int at = wraps ? (j % points + points) % points : j;
        const double x = form == transport_form::advective ? point_position(at, grid_spacing)
                                                           : interface_position(at, grid_spacing);
        const double travelled = speed(x) * time_step;
        courant[static_cast<std::size_t>(j + ghosts)] = travelled / grid_spacing;
    }
    return courant;
}

} // namespace lab
