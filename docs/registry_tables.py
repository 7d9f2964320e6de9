#!/usr/bin/env python3
"""Writes the registry's tables of every model into docs/models.md.

Each model's section holds the output of `tarvo inputs MODEL --markdown`
between the markers "<!-- registry: MODEL ... -->" and "<!-- end registry:
MODEL -->"; a test holds them equal. Run after changing the registry:

    python3 docs/registry_tables.py build/app/tarvo
"""
import pathlib
import re
import subprocess
import sys



def models(tarvo):
    """The models of the library's catalogue, as `tarvo models --tsv` lists them."""
    table = subprocess.run([tarvo, "models", "--tsv"], capture_output=True, text=True, check=True).stdout
    return [line.split("\t")[0] for line in table.splitlines()[1:] if line]


def block(tarvo, model):
    table = subprocess.run([tarvo, "inputs", model, "--markdown"], capture_output=True, text=True,
                           check=True).stdout
    return f"<!-- registry: {model} (tarvo inputs {model} --markdown) -->\n{table}<!-- end registry: {model} -->\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    docs = pathlib.Path(__file__).with_name("models.md")
    text = docs.read_text(encoding="utf-8")
    for model in models(sys.argv[1]):
        pattern = re.compile(rf"<!-- registry: {model} .*?<!-- end registry: {model} -->\n", re.S)
        if not pattern.search(text):
            sys.exit(f"docs/models.md has no registry markers of {model}")
        text = pattern.sub(lambda _: block(sys.argv[1], model), text)
    docs.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
