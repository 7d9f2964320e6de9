models <- c("semi", "forsucc", "river", "cerio", "morva")
folders <- c("semi", "forest_succession", "river", "cerio", "morva")

test_that("every model is listed with its files", {
  skip_without_command()
  table <- tarvo_models()
  expect_equal(table$name, models)
  expect_equal(table$folder, folders)
  expect_type(table$built, "logical")
  expect_equal(table$inputs[table$name == "morva"], "m_control_inp.txt m_site_inp.txt m_species_inp.txt")
})

test_that("the example is written, written again, kept when edited, and replaced only when forced", {
  skip_without_command()
  for (model in models) {
    folder <- file.path(tempfile(), "new")
    expect_equal(tarvo_example(model, folder), folder)
    inputs <- model_files(model, "inputs")
    expect_true(all(file.exists(file.path(folder, inputs))))
    expect_equal(tarvo_example(model, folder), folder)
    writeLines("edited", file.path(folder, inputs[1]))
    expect_error(tarvo_example(model, folder), "differs from the bundled example", class = "tarvo_error")
    expect_equal(readLines(file.path(folder, inputs[1])), "edited")
    tarvo_example(model, folder, force = TRUE)
    expect_false(identical(readLines(file.path(folder, inputs[1])), "edited"))
  }
})

test_that("an unknown model is a usage error", {
  skip_without_command()
  expect_error(tarvo_example("rivr", tempfile()), "unknown model \"rivr\" \\(did you mean river\\?\\)",
               class = "tarvo_usage_error")
  expect_error(tarvo_run("lake"), "unknown model \"lake\"", class = "tarvo_usage_error")
})

test_that("inputs list the named entries with their values", {
  skip_without_subcommand("inputs")
  for (model in models) {
    table <- tarvo_inputs(model)
    expect_equal(names(table)[1:5], c("name", "file", "value", "unit", "description"))
    expect_gt(nrow(table), 0)
    expect_false(anyDuplicated(table$name) > 0)
    folder <- tarvo_example(model, tempfile())
    expect_equal(tarvo_inputs(model, folder), table)
  }
})
