// The gnuplot renderer of figure plans: a script that draws a Figure into
// name.svg or name.png from the data files of its plan.
#pragma once

#include <string>

#include "app/figures/plot.h"

namespace tarvo::app {

enum class ImageFormat { svg, png };

std::string gnuplot_script(const Figure& figure, ImageFormat format);

}  // namespace tarvo::app
