# The package's vignette engine, "tarvo::session": a vignette written as a
# plain R session (code, with prose in #' lines), run when it is built, with
# no vignette builder to install.
.onLoad <- function(libname, pkgname) {
  tools::vignetteEngine("session", weave = vignette_weave, tangle = vignette_tangle,
                        pattern = "[.]Rsession$", package = pkgname)
}
