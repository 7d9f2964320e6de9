"""The expected values of the gap model's one-year weather test (tests/morva/weather_test.cpp,
YearOfWeather): the year's weather of a weather stream restarted with seed -1, worked out with the
generators of the independent calculation in this folder (independent_model.py), in the year's
order: each month its normal deviate, then its gamma deviate; a month without spread (psd 0) takes
its mean and draws nothing.

python3 weather_year.py OUT writes weather_year.txt: one line per month (month, temperature,
precipitation, inflow share of it), then the season's start, end and length, the degree-day
response and the seed the year leaves, every real as the single-precision value in %.9g.
"""
import sys

from independent_model import DAYS, Normal, Stream, degdf, f, gamma, tline

TMEAN = [-5, -4, 0, 7, 13, 18, 21, 20, 15, 9, 3, -2]
TSD = 2.0
PMEAN = [5, 6, 9, 4, 10, 5, 8, 5, 3, 7, 6, 5]
PSD = [5, 3, 3, 2, 2, 0, 4, 2, 3, 3, 2, 5]
ORDER = [1, 4, 9, 4, 25, 1, 4, 6, 1, 5, 9, 1]  # int(pmean^2 / psd^2 + 0.5)
FINFLOW = f(0.1)
DDMIN, DDMAX = 1000.0, 3000.0
THRESHOLD = 5.56


def year():
    stream = Stream()
    normal = Normal(stream)
    seed = [-1]
    tmon = [0.0] * 13
    tmon[12] = f(-2)  # last December: the mean, as in the first year
    pmon = [0.0] * 13
    pxtra = [0.0] * 13
    dstart, dend, degree_days, spring = 1.0, 365.0, 0.0, False
    for m in range(1, 13):
        z = normal.draw(seed)
        tmon[m] = f(TMEAN[m - 1] + z * TSD)
        if PSD[m - 1] == 0:
            pmon[m] = f(PMEAN[m - 1])
        else:
            rate = f(PMEAN[m - 1] / (PSD[m - 1] * PSD[m - 1]))
            pmon[m] = f(max(0.0, gamma(ORDER[m - 1], seed, stream) / rate))
        pxtra[m] = f(pmon[m] * FINFLOW)
        before = tmon[m - 1] if m > 1 else tmon[12]
        if not spring and before < THRESHOLD <= tmon[m]:
            spring = True
            dstart = 1.0 if m == 1 else tline(m - 1, before, m, tmon[m], f(THRESHOLD))
        if m > 6 and before >= THRESHOLD > tmon[m]:
            dend = tline(m - 1, before, m, tmon[m], f(THRESHOLD))
        if tmon[m] > THRESHOLD:
            degree_days = f(degree_days + (tmon[m] - THRESHOLD) * DAYS[m - 1])
    seaslen = f(dend - dstart + 1)
    if seaslen <= 0:
        seaslen = f(seaslen + 365)
    return tmon, pmon, pxtra, dstart, dend, seaslen, degdf(DDMIN, DDMAX, degree_days), seed[0]


def main():
    tmon, pmon, pxtra, dstart, dend, seaslen, fdd, seed = year()
    with open(sys.argv[1], 'w') as out:
        for m in range(1, 13):
            out.write('%d %.9g %.9g %.9g\n' % (m, tmon[m], pmon[m], pxtra[m]))
        out.write('%.9g %.9g %.9g %.9g %d\n' % (dstart, dend, seaslen, fdd, seed))


if __name__ == '__main__':
    main()
