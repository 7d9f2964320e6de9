#!/bin/sh
# Builds the R package from the source tree, checks it (its testthat suite
# included, run against the command named by TARVO_COMMAND) and fails on any
# error or warning; then installs it into a private library and runs the R
# walkthrough, whose figures must be written.
# Arguments: the source tree, a scratch folder.
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The package's vignette is built by the package's own engine, so building
# the tarball needs it installed first (R CMD INSTALL needs no vignettes).
mkdir builder
R CMD INSTALL --library=builder "$source_dir/r" > builder.log 2>&1 || { cat builder.log; exit 1; }
R_LIBS=$work/builder R CMD build --no-manual "$source_dir/r" > build.log 2>&1 || { cat build.log; exit 1; }
tarball=$(ls tarvo_*.tar.gz)

# Timestamps need the network to be checked; nothing else does.
if ! R_LIBS=$work/builder _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false _R_CHECK_SYSTEM_CLOCK_=false \
    R CMD check --no-manual "$tarball" > check.log 2>&1; then
  cat check.log
  cat tarvo.Rcheck/tests/testthat.Rout.fail 2>/dev/null || true
  exit 1
fi
cat check.log
status=$(grep '^Status:' check.log || true)
case "$status" in
  *ERROR* | *WARNING* | "") echo "R CMD check: $status"; exit 1 ;;
esac
# The suite ran and skipped nothing that the command can do.
grep -E '\[ FAIL [0-9]+ \| WARN [0-9]+ \| SKIP [0-9]+ \| PASS [0-9]+ \]' tarvo.Rcheck/tests/testthat.Rout

# The walkthrough sweeps: it needs a command that can.
if ! "$TARVO_COMMAND" sweep --help > /dev/null 2>&1; then
  echo "this tarvo command has no sweep: the walkthrough is left out"
  exit 0
fi
mkdir library
R CMD INSTALL --library=library "$tarball" > install.log 2>&1 || { cat install.log; exit 1; }
R_LIBS=$work/library Rscript "$source_dir/examples/r/walkthrough.R" "$work/walkthrough"
for figure in river.png cerio_sweep.png; do
  if [ ! -s "walkthrough/$figure" ]; then
    echo "the walkthrough wrote no $figure"
    exit 1
  fi
done
