"""The expected diameter of the gap model's growth test (tests/morva/demography_test.cpp,
Growth.IncrementIsThePotentialTimesTheCrownLightAndTheTightestLimit), worked out with the
equations of the independent calculation in this folder (independent_model.py): one tree of 20 cm
with its crown base in layer 3, under light that falls off downwards, limited by nitrogen (0.8,
tighter than the drought response 0.9) and by degree-days (0.7).

python3 growth_case.py OUT writes growth_case.txt: the diameter after one year's growth, cm, as
the single-precision value in %.9g.
"""
import math
import sys

from independent_model import Model, f, height

D, HB1, HB2, HB3 = f(20), f(35), f(-0.03), f(1.1)
DBHMX, GRATE, CROWN_BASE, LEAF_FORM, SHADE_CLASS = f(100), f(200), 3, 1, 3
NITROGEN, DROUGHT, DEGREE_DAYS = f(0.8), f(0.9), f(0.7)


def light_at(h):
    # The test sets the light at the bottom of layer h - 1 in single precision: 0.3 + 0.008 h.
    return f(f(0.3) + f(f(0.008) * h))


def grown_diameter():
    model = Model()
    raw = HB1 * (1.0 - math.exp(HB2 * D)) ** HB3
    H = height(D, HB1, HB2, HB3)
    top = 1 if raw < 1.37 else min(85, int(H + 0.5))
    light = 0.0
    for h in range(CROWN_BASE, top + 1):
        light = model.alf(SHADE_CLASS, light_at(h + 1)) + light
    light = f(light / (top - CROWN_BASE + 1))
    leaves = model.aleaf(D, H, CROWN_BASE, LEAF_FORM)
    factor = f(min(DROUGHT, NITROGEN) * light * DEGREE_DAYS)
    increment = f(model.dinco(GRATE, leaves, D, H, DBHMX, HB1, HB2, HB3) * factor)
    return f(D + increment)


if __name__ == '__main__':
    with open(sys.argv[1], 'w') as out:
        out.write('%.9g\n' % grown_diameter())
