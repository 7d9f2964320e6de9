# A first session with the tarvo package: a run of the river model with one
# value changed, a typo caught, a plot of one variable over time, a small
# sweep of the cladoceran model and a plot of one statistic against the
# varied parameter.
#
#   R CMD INSTALL r/          # once
#   Rscript examples/r/walkthrough.R [OUT_DIR]
#
# The package calls the tarvo command: named by options(tarvo.command) or
# TARVO_COMMAND, the checkout's own when run inside one, or on the PATH
# after `cmake --install`. The figures go to OUT_DIR (default:
# walkthrough-figures). `vignette("walkthrough", "tarvo")` tells the same
# story.
library(tarvo)

arguments <- commandArgs(trailingOnly = TRUE)
out <- if (length(arguments) > 0) arguments[1] else "walkthrough-figures"
dir.create(out, recursive = TRUE, showWarnings = FALSE)
device <- function(name) {
  png(file.path(out, name), width = 700, height = 400, type = if (capabilities("cairo")) "cairo" else NULL)
}

# The river model's named inputs, with the values of its bundled example.
inputs <- tarvo_inputs("river")
print(head(inputs[, c("name", "value", "unit")], 12))

# One run with a deeper reach. The example is a run set of three runs over
# the phosphorus load; each is one set_run in the table.
river <- tarvo_run("river", values = list(depth = 4.5))
cat("the run took", round(attr(river, "seconds"), 2), "s\n")

# A typo in a name is refused before anything runs; the session goes on.
refused <- tryCatch(tarvo_run("river", values = list(dpeth = 4.5)),
                    tarvo_input_error = function(e) conditionMessage(e))
cat("refused:", strsplit(refused, "\n")[[1]][1], "\n")

# Phytoplankton carbon over the year, one line per run of the set.
phyto <- river[river$file == "river_out.txt" & river$variable == "phyto_carbon" & river$row >= 1, ]
runs <- sort(unique(phyto$set_run))
device("river.png")
plot(range(phyto$time), range(phyto$value), type = "n", xlab = "time (d)",
     ylab = paste0("phytoplankton carbon (", phyto$unit[1], ")"), main = "River reach, depth 4.5 m")
for (i in seq_along(runs)) {
  part <- phyto[phyto$set_run == runs[i], ]
  lines(part$time, part$value, col = i, lwd = 2)
}
legend("topright", legend = paste("run", runs), col = seq_along(runs), lwd = 2)
invisible(dev.off())

# A small sweep of the cladoceran model: five values of the adults'
# background mortality, with the example's own run set cut to one run (an
# increment of 0), two runs at a time.
mortality <- c(0.04, 0.06, 0.08, 0.10, 0.12)
sweep <- tarvo_sweep("cerio", grid = list("mort_base[3]" = mortality, increment = 0), jobs = 2)
cat(length(unique(sweep$run)), "runs in", attr(sweep, "dir"), "\n")

# The mean total population of each run (a statistic of cerio_dex.txt)
# against the mortality it ran with.
mean_total <- sweep[sweep$file == "cerio_dex.txt" & sweep$variable == "total_avg", ]
mean_total <- mean_total[order(mean_total[["mort_base[3]"]]), ]
device("cerio_sweep.png")
plot(mean_total[["mort_base[3]"]], mean_total$value, type = "b", pch = 19,
     xlab = "adult background mortality (1/d)",
     ylab = paste0("mean total population (", mean_total$unit[1], ")"),
     main = "Cladoceran population, two years")
invisible(dev.off())
cat("figures in", out, "\n")
