"""An independent implementation of the forest gap model, written from the description of the
model (not from the library), for the whole-run fixtures in this folder. Run it in a directory
holding the three input files; it writes m_print_out.txt and m_tracer_out.txt.

Every stored quantity (block members, named working values, function results) is rounded to
single precision with f(); formulas are evaluated in double. Sums over layers, plots and
crown layers are formed in double and rounded once.
"""
import math
import sys
from fixed_columns import Unit, f32 as f

NAN = float('nan')
PI = 3.14159
MIDDAY = [15, 46, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349]
DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


LIGHT = [(0.15, 1.18855, 1.57851), (0.12, 1.78588, 1.25977), (0.09, 2.4392, 1.12598),
         (0.06, 3.29031, 1.04689), (0.03, 4.16533, 1.02046)]
NITRO = [(0.17588, -4.02952, 1.03748), (0.12242, -5.38804, 1.00892), (0.00898, -4.12162, 1.01712)]
FORM = [
    (0.56, 0.0341, 4.67, 0.95, 0.67829, -1.64733, 0.96904, 2.6933, -3.4053),
    (0.18, 0.0108, 18.19, 0.95, 0.56095, -1.4699, 0.90895, 2.6031, -3.4032),
    (0.54, 0.046, 5.43, 0.89, 0.62908, -1.50058, 0.8715, 2.332, -1.7383),
    (0.46, 0.0178, 16.3, 0.96, 0.52481, -1.66358, 1.13877, 2.5638, -2.5095),
    (0.45, 0.0393, 5.72, 0.96, 0.95671, -2.10213, 1.14542, 2.3293, -1.8817),
    (0.21, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.6273, -2.7894),
    (0.1, 0.0314, 15.1, 0.95, 0.25347, -1.22922, 0.97576, 2.687, -3.0703),
    (0.4, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.7242, -3.3763),
    (0.33, 0.0314, 15.1, 0.95, 0.50339, -1.46336, 0.95997, 2.6273, -2.7894),
]


def tab(t):
    """Constant tables are held in single precision."""
    return [tuple(f(v) for v in row) for row in t]


def i32(x):
    x &= 0xffffffff
    return x - (1 << 32) if x >= (1 << 31) else x


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def tmod(a, b):
    return a - b * tdiv(a, b)


def step(x, a, q, r, m):
    x = a * tmod(x, q) - r * tdiv(x, q)
    if x < 0:
        x += m
    return x


M1, A1, Q1, R1 = 2147483563, 40014, 53668, 12211
M2, A2, Q2, R2 = 2147483399, 40692, 52774, 3791
NDIV = 1 + (M1 - 1) // 32
SCALE = f(4.6566134e-10)
RNMX = f(0.9999999)


class Stream:
    def __init__(self):
        self.idum2 = 123456789
        self.iv = [0] * 33
        self.iy = 0

    def draw(self, seed):
        """seed is a one-element list."""
        idum = seed[0]
        if idum <= 0:
            idum = max(-idum, 1)
            self.idum2 = idum
            for j in range(40, 0, -1):
                idum = step(idum, A1, Q1, R1, M1)
                if j <= 32:
                    self.iv[j] = idum
            self.iy = self.iv[1]
        idum = step(idum, A1, Q1, R1, M1)
        self.idum2 = step(self.idum2, A2, Q2, R2, M2)
        j = 1 + tdiv(self.iy, NDIV)
        self.iy = self.iv[j] - self.idum2
        self.iv[j] = idum
        if self.iy < 1:
            self.iy += M1 - 1
        seed[0] = idum
        v = f(self.iy * SCALE)
        return min(v, RNMX)


class Normal:
    def __init__(self, stream):
        self.stream = stream
        self.pending = False
        self.value = 0.0

    def draw(self, seed):
        if self.pending:
            self.pending = False
            return self.value
        while True:
            y1 = f(2.0 * self.stream.draw(seed) - 1.0)
            y2 = f(2.0 * self.stream.draw(seed) - 1.0)
            r = f(y1 * y1 + y2 * y2)
            if 0 < r < 1:
                break
        fa = f(math.sqrt(-2.0 * math.log(r) / r))
        self.value = f(y1 * fa)
        self.pending = True
        return f(y2 * fa)


def gamma(a, seed, st):
    if a < 1:
        return 0.0
    if a <= 5:
        while True:
            x = 1.0
            for _ in range(a):
                x = x * st.draw(seed)  # the product is formed in double and stored once
            if x >= 0.000001:
                break
        return f(-math.log(f(x)))
    while True:
        y1 = f(2.0 * st.draw(seed) - 1.0)
        y2 = f(2.0 * st.draw(seed) - 1.0)
        if y1 * y1 + y2 * y2 > 1:
            continue
        t = f(y2 / y1) if y1 != 0 else (math.copysign(math.inf, y2) if y2 != 0 else NAN)
        b = f(a - 1)
        s = f(math.sqrt(2.0 * b + 1.0))
        x = f(s * t + b)
        if not x > 0:
            continue
        w = b * math.log(x / b) - s * t
        if w != w:
            w = -675.81
        w = min(max(w, -675.81), 741.66)  # w stays in double
        e = f((1.0 + t * t) * math.exp(w))
        u = st.draw(seed)
        if u <= e:
            return x


def tline(m1, t1, m2, t2, c):
    d1 = MIDDAY[m1 - 1] - (365 if m1 == 12 else 0)
    d2 = MIDDAY[m2 - 1]
    k = f((t2 - t1) / (d2 - d1))
    return f((c - (t2 - d2 * k)) / k)


def degdf(lo, hi, d):
    return f(max(0.0, 4.0 * (d - lo) * (hi - d) / ((hi - lo) ** 2)))


def drtf(k, x):
    b = k / 10.0  # b stays in double
    return f(math.sqrt((b - min(b, x)) / b))


def height(D, b1, b2, b3):
    return f(max(1.37, b1 * (1.0 - math.exp(b2 * D)) ** b3))


def pw(a, b):
    try:
        return a ** b
    except ZeroDivisionError:
        return math.inf


class Model:
    def __init__(self):
        self.light = tab(LIGHT)
        self.nitro = tab(NITRO)
        self.form = tab(FORM)
        self.s1 = Stream()
        self.s2 = Stream()
        self.s3 = Stream()
        self.g1 = Normal(self.s1)
        self.g2 = Normal(self.s2)

    # ---------------- equations -----------------
    def aleaf(self, D, H, cb, g):
        if g == 0:
            return f(0.160694 * D ** 2.129 * (H - cb + 1) / H)
        t0, t1, t2, t3, t4, t5, t6, wa, wb = self.form[g - 1]
        if cb > 1:
            x = f(cb / H)
            Dc = f(D * math.sqrt(t4 * x * x + t5 * x + t6))
        else:
            Dc = f(D * t3)
        r = f(Dc / 2)
        w = f(t2 * (1 - math.exp(-t1 * D)))
        hw = f(r - min(w, r))
        return f(t0 * (PI * r * r - PI * hw * hw))

    def wood(self, D, g):
        if g == 0:
            g = 1  # group 0 borrows group 1's biomass coefficients
        wa, wb = self.form[g - 1][7], self.form[g - 1][8]
        return f(math.exp(wa * math.log(D) + wb))

    def dinco(self, G, L, D, H, Dmax, b1, b2, b3):
        e = math.exp(b2 * D)  # e stays in double
        Hc = f(100 * b1)
        num = G * L * (1 - D * 100 * H / (Hc * Dmax))
        den = D * Hc * (2 * pw(1 - e, b3) - pw(1 - e, b3 - 1) * b2 * D * b3 * e)
        return f(num / den)

    def alf(self, k, q):
        a, b, c = self.light[k - 1]
        return f(max(0.0, (1 - math.exp(-(q - a) * b)) * c))

    def fertf(self, k, x):
        if k == 0:
            return 1.0
        a, b, c = self.nitro[k - 1]
        return f(max(0.0, (1 - math.exp((x - a) * b)) * c))

    # ---------------- input and initialisation -----------------
    def run(self):
        uc = Unit('m_control_inp.txt')
        self.us = Unit('m_site_inp.txt')
        self.usp = Unit('m_species_inp.txt')
        v = uc.read('(a72,10(/i5))', 7)
        self.igrid, self.nrow, self.ncol, self.nyear, self.iprint, self.itrace = v[1:]
        self.initl()
        self.iyear = 1
        ny = self.nyear
        if ny >= 1:
            while True:
                self.weathr()
                for j in range(1, self.ncol + 1):
                    for i in range(1, self.nrow + 1):
                        self.solwat(i, j)
                        self.mortal(i, j)
                        self.grow(i, j)
                        self.regen(i, j)
                        self.books(i, j)
                self.grid()
                done = self.iyear
                self.iyear += 1
                if done == ny:
                    break

    def initl(self):
        us = self.us
        v = us.read('(a24/2f6.1,f7.1/3f6.2,/f6.3,/2f4.0,/i5,4f6.2)', 12)
        _, _, _, elev, self.sunang, self.fbeam, self.fdiff, self.xk, self.plotin, shadeh, \
            self.nsoil, self.finflow = v
        self.nlay = [0] * 10
        self.avn = [0.0] * 10
        self.thick = [[0.0] * 11 for _ in range(10)]
        self.fc = [[0.0] * 11 for _ in range(10)]
        self.wp = [[0.0] * 11 for _ in range(10)]
        self.fc75 = [[0.0] * 11 for _ in range(10)]
        self.rootf = [[0.0] * 11 for _ in range(10)]
        self.rootf20 = [[0.0] * 11 for _ in range(10)]
        for k in range(1, self.nsoil + 1):
            v = us.read('(i5,f6.2,2x,a20)', 3)
            self.nlay[k], self.avn[k] = v[0], v[1]
            v = us.read('(3f6.2)', 3 * self.nlay[k])
            for l in range(1, self.nlay[k] + 1):
                self.thick[k][l], self.fc[k][l], self.wp[k][l] = v[3 * l - 3:3 * l]
        t = f(math.tan(self.sunang))
        if self.igrid == 0:
            if self.plotin >= 0:
                n = int(shadeh / (t * math.sqrt(self.plotin)) + 0.5)
                self.parea = f((n + 1) * self.plotin)
            if self.plotin < 0:
                self.parea = abs(self.plotin)
            self.nrise = 0
        else:
            self.nrise = int(t * math.sqrt(self.plotin) + 0.5)
            self.parea = self.plotin
        self.maxtr = int(self.parea)
        for k in range(1, min(self.nsoil, 9) + 1):
            self.avn[k] = f(self.avn[k] * self.parea / 10)
        v = us.read('(12f5.1)', 24)
        self.tmean, self.tsd = [0.0] + v[:12], [0.0] + v[12:]
        v = us.read('(12f5.1)', 24)
        self.pmean, self.psd = [0.0] + v[:12], [0.0] + v[12:]
        v = us.read('(12f6.1,/2f6.2)', 14)
        self.rad = [0.0] + v[:12]
        twmin, twmax = v[12], v[13]
        self.prate = [0.0] * 13
        self.pshape = [0] * 13
        for m in range(1, 13):
            self.prate[m] = f(self.pmean[m] / self.psd[m] ** 2)
            self.pshape[m] = int(self.pmean[m] ** 2 / self.psd[m] ** 2 + 0.5)
            if self.pshape[m] == 0:
                self.pshape[m] = 1
        self.tmon = list(self.tmean)
        self.pmon = [0.0] * 13
        self.pxtra = [0.0] * 13
        for k in range(1, self.nsoil + 1):
            n = self.nlay[k]
            if n < 1:
                continue
            z = [0.0] * (n + 1)
            for l in range(1, n + 1):
                z[l] = f(z[l - 1] + self.thick[k][l])
            S = z[n]
            F = lambda zz: (2 * zz / S) * (1 - zz / (2 * S))
            G = lambda zz: (2 * zz / 20) * (1 - zz / 40)
            for l in range(1, n + 1):
                self.fc75[k][l] = f(0.75 * self.fc[k][l])
                self.rootf[k][l] = f(max(0.0, F(z[l]) - F(z[l - 1])))
                self.rootf20[k][l] = f(max(0.0, G(z[l]) - G(z[l - 1]))) if z[l] <= 20 else 0.0
        nr, nc = self.nrow, self.ncol
        self.isoil = [[0] * (nc + 1) for _ in range(nr + 1)]
        for i in range(1, nr + 1):
            v = us.read('(50i1)', nc)
            for j in range(1, nc + 1):
                self.isoil[i][j] = v[j - 1]

        def es(T):
            return (33.8639 * ((0.00738 * T + 0.8072) ** 8 - 0.000019 * abs(1.8 * T + 48) + 0.001316))
        de = f(es(twmax) - es(twmin))
        self.ct = f(1 / (38 - 2 * elev / 305 + 380 / de))
        self.tx = f(-2.5 - 0.14 * de - elev / 550)
        self.seed1, self.seed2, self.seed3 = [-1], [-1], [-1]
        self.s1.draw(self.seed1)
        NT = 220
        self.ntree = [[0] * (nc + 1) for _ in range(nr + 1)]
        self.bioms = [[0.0] * (nc + 1) for _ in range(nr + 1)]
        self.itop = [[2] * (nc + 1) for _ in range(nr + 1)]
        mk = lambda v, n: [[[v] * n for _ in range(nc + 1)] for _ in range(nr + 1)]
        self.ispec = mk(0, max(NT, self.maxtr + 2))
        self.dbh = mk(0.0, max(NT, self.maxtr + 2))
        self.icb = mk(0, max(NT, self.maxtr + 2))
        self.nogro = mk(0, max(NT, self.maxtr + 2))
        self.al = mk(1.0, 88)
        self.fla = mk(0.0, 87)
        self.flai = mk(0.0, 13)
        self.basp = mk(0.0, 21)
        self.sw = mk(0.0, 11)
        for i in range(1, nr + 1):
            for j in range(1, nc + 1):
                k = self.isoil[i][j]
                for l in range(1, self.nlay[k] + 1):
                    self.sw[i][j][l] = self.fc[k][l]
        self.fnit = [0.0, 1.0, 1.0, 1.0]
        usp = self.usp
        self.nspec = usp.read('(i4)', 1)[0]
        self.sp = []
        for s in range(1, self.nspec + 1):
            v = usp.read('(a4,2x,2a24,/f5.0,f4.0,f7.3,f8.4,f7.4,f5.0,i3,1x,2f5.0,       '
                         '1x,3i2,f3.0,i2,f4.0)', 18)
            sp = dict(zip(['scode', 'n1', 'n2', 'agemx', 'dbhmx', 'hb1', 'hb2', 'hb3', 'grate',
                           'iform', 'ddmin', 'ddmax', 'ilite', 'idrt', 'initr', 'regw', 'nsprt',
                           'sprtmx'], v))
            sp['ndead'] = [0, 0, 0]
            sp['fdrt'] = [0.0, 1.0, 1.0]
            sp['fdd'] = 1.0
            self.sp.append(sp)
        S = self.sp
        if S and S[0]['regw'] < 0:
            for sp in S:
                if sp['regw'] != 0:
                    sp['regw'] = 1.0
        W = 0.0
        for sp in S:
            if sp['regw'] > 0:
                W = f(W + sp['regw'])
        for sp in S:
            if sp['regw'] != 0:
                sp['regw'] = f(sp['regw'] * (self.parea / 10) / W)
        self.seedq = [[[[0.0] * 8 for _ in range(21)] for _ in range(nc + 1)] for _ in range(nr + 1)]
        self.iyear = 0
        self.grid()

    # ---------------- weather -----------------
    def weathr(self):
        self.dstart, self.dend = 1.0, 365.0
        D = 0.0
        spring = False
        for m in range(1, 13):
            z = self.g1.draw(self.seed1)
            self.tmon[m] = f(self.tmean[m] + z * self.tsd[m])
            g = gamma(self.pshape[m], self.seed1, self.s1)
            self.pmon[m] = f(max(0.0, g / self.prate[m]))
            self.pxtra[m] = f(self.pmon[m] * self.finflow)
            tp = self.tmon[m - 1] if m > 1 else self.tmon[12]
            c = f(5.56)
            if tp < 5.56 <= self.tmon[m] and not spring:
                spring = True
                self.dstart = 1.0 if m == 1 else tline(m - 1, tp, m, self.tmon[m], c)
            if m > 6 and tp >= 5.56 > self.tmon[m]:
                self.dend = tline(m - 1, tp, m, self.tmon[m], c)
            if self.tmon[m] > 5.56:
                D = f(D + (self.tmon[m] - 5.56) * DAYS[m - 1])
        self.seaslen = f(self.dend - self.dstart + 1)
        if self.seaslen <= 0:
            self.seaslen = f(self.seaslen + 365)
        for sp in self.sp:
            sp['fdd'] = degdf(sp['ddmin'], sp['ddmax'], D)

    # ---------------- soil water -----------------
    def solwat(self, i, j):
        k = self.isoil[i][j]
        n = self.nlay[k]
        fc, wp, fc75, rootf = self.fc[k], self.wp[k], self.fc75[k], self.rootf[k]
        W = list(self.sw[i][j])
        dry = [0.0] * 11
        S = 0.0
        a = self.al[i][j][1]
        d0 = 15
        for m in range(1, 13):
            Ws = list(W)
            P = f(self.pmon[m] / 16)
            X = f(self.pxtra[m] / 16)
            I = f(0.05 * self.flai[i][j][m] * P)
            tm = self.tmon[m]
            for _ in range(16):
                S = f(S + X)
                if tm > 0:
                    E = f(max(0.0, self.ct * (tm - self.tx) * self.rad[m] / (597.391 - 0.568 * tm)
                              * DAYS[m - 1] * 0.0625))
                else:
                    E = 0.0
                Ei = min(I, E)
                R = f(E - Ei)
                Es = f(a * R)
                Et = f((1 - a) * R)
                S = f(max(0.0, S + P - Ei))
                Dd = 0.0
                for l in range(1, n + 1):
                    Dd = Dd + (fc[l] - W[l])  # sums are formed in double
                Dd = f(Dd)
                fi = min(S, Dd) if Dd > 0 else 0.0
                S = f(S - fi)
                if n >= 1:
                    W[1] = f(W[1] + fi)
                    u = f(Es + rootf[1] * Et)
                    if W[1] < fc75[1]:
                        u = f(u * W[1] / fc75[1])
                    W[1] = f(max(0.0, W[1] - u))
                    if W[1] > fc[1]:
                        ex = f(W[1] - fc[1])
                        W[1] = fc[1]
                    else:
                        ex = 0.0
                    for l in range(2, n + 1):
                        x = f(W[l] + ex)
                        u = f(rootf[l] * Et)
                        if x < fc75[l]:
                            u = f(u * x / fc75[l])
                        x = f(max(0.0, x - u))
                        if x > fc[l]:
                            W[l] = fc[l]
                            ex = f(x - fc[l])
                        else:
                            W[l] = x
                            ex = 0.0
            dm = DAYS[m - 1]
            d1 = d0 + dm
            ds, de = self.dstart, self.dend
            if ds < d1 and d0 < de:
                late = d1 > de
                for l in range(1, n + 1):
                    We, Wsl, p = W[l], Ws[l], wp[l]
                    if Wsl > p and We > p:
                        dd = 0.0
                    elif Wsl > p >= We:
                        dd = f(dm * (p - We) / (Wsl - We))
                        if d0 < ds:
                            dd = min(dd, f(d1 - ds))
                        if late:
                            dd = f(dd + (de - d1))
                        dd = max(0.0, dd)
                    elif Wsl <= p and We <= p:
                        dd = float(dm)
                        if d0 < ds:
                            dd = f(d1 - ds)
                        if late:
                            dd = f(de - d0)
                    else:
                        dd = f(dm * (p - Wsl) / (We - Wsl))
                        if d0 < ds:
                            dd = f(dd + d0 - ds)
                        dd = max(0.0, dd)
                        if late:
                            dd = min(dd, f(de - d0))
                    dry[l] = f(dry[l] + dd)
            d0 = d1
        for l in range(1, n + 1):
            self.sw[i][j][l] = W[l]
        DRY = DRY20 = 0.0
        for l in range(1, n + 1):
            DRY = DRY + rootf[l] * dry[l] / self.seaslen  # sums are formed in double
            DRY20 = DRY20 + self.rootf20[k][l] * dry[l] / self.seaslen
        DRY, DRY20 = f(DRY), f(DRY20)
        for sp in self.sp:
            sp['fdrt'][1] = drtf(sp['idrt'], DRY20)
            sp['fdrt'][2] = drtf(sp['idrt'], DRY)

    # ---------------- mortality, growth, regeneration -----------------
    def mortal(self, i, j):
        for sp in self.sp:
            sp['ndead'][1] = sp['ndead'][2] = 0
        isp, dbh, icb, nog = self.ispec[i][j], self.dbh[i][j], self.icb[i][j], self.nogro[i][j]
        nt = self.ntree[i][j]
        died = False
        for k in range(1, nt + 1):
            sp = self.sp[isp[k] - 1]
            D = dbh[k]
            if nog[k] >= 2 and self.s3.draw(self.seed3) < 0.369:
                dbh[k] = -2.0
                died = True
                if 5 <= D <= sp['sprtmx']:
                    sp['ndead'][2] += 1
            elif self.s3.draw(self.seed3) < 4.605 / sp['agemx']:
                dbh[k] = -1.0
                died = True
                if 5 <= D <= sp['sprtmx']:
                    sp['ndead'][1] += 1
        if died:
            kept = 0
            for k in range(1, nt + 1):
                if dbh[k] == 0:
                    break
                if dbh[k] < 0:
                    continue
                kept += 1
                isp[kept], dbh[kept], icb[kept], nog[kept] = isp[k], dbh[k], icb[k], nog[k]
            self.ntree[i][j] = kept
            for k in range(kept + 1, self.maxtr + 1):
                isp[k] = 0
                dbh[k] = 0.0
                icb[k] = 0
                nog[k] = 0

    def grow(self, i, j):
        al = self.al[i][j]
        for k in range(1, self.ntree[i][j] + 1):
            sp = self.sp[self.ispec[i][j][k] - 1]
            D = self.dbh[i][j][k]
            cb = self.icb[i][j][k]
            hraw = sp['hb1'] * (1.0 - math.exp(sp['hb2'] * D)) ** sp['hb3']
            H = height(D, sp['hb1'], sp['hb2'], sp['hb3'])
            t = 1 if hraw < 1.37 else min(85, int(H + 0.5))
            if cb > H:
                self.nogro[i][j][k] += 1
                continue
            sm = 0.0
            cnt = 0
            for h in range(cb, t + 1):
                sm = self.alf(sp['ilite'], al[h + 1]) + sm
                cnt += 1
            ALF = sm / cnt if cnt else NAN
            ALF = f(ALF)
            L = self.aleaf(D, H, cb, sp['iform'])
            Nf = 1.0 if sp['initr'] == 0 else self.fnit[sp['initr']]
            Wd = sp['fdrt'][2]
            F = min(Wd, Nf) * ALF * sp['fdd']
            F = f(F)
            dD = self.dinco(sp['grate'], L, D, H, sp['dbhmx'], sp['hb1'], sp['hb2'], sp['hb3']) * F
            dD = f(dD)
            self.dbh[i][j][k] = f(D + dD)
            if F < 0.1 or dD < 0.01:
                self.nogro[i][j][k] += 1
            else:
                self.nogro[i][j][k] = 0

    def regen(self, i, j):
        DEL = [0, 2, 3, 4, 5, 6]
        q = self.seedq[i][j]
        ns_ = self.nspec
        if self.iyear == 1:
            for s in range(1, ns_ + 1):
                q[s] = [0.0] * 8
        B = T = 0.0
        C = 0
        e = [0.0] * (ns_ + 1)
        n = [0] * (ns_ + 1)
        for s in range(1, ns_ + 1):
            sp = self.sp[s - 1]
            B = f(B + self.basp[i][j][s])
            r = self.alf(sp['ilite'], self.al[i][j][1])
            Nf = 1.0 if sp['initr'] == 0 else self.fnit[sp['initr']]
            v = f(min(Nf, sp['fdrt'][1]) * r * sp['fdd'])
            d = DEL[sp['ilite']]
            if v == 0:
                for a in range(2, d + 1):
                    q[s][a] = 0.0
            else:
                for a in range(d - 1, 0, -1):
                    q[s][a + 1] = q[s][a]
            q[s][1] = f(sp['regw'] * v)
            T = f(T + q[s][d])
            e[s] = f(sp['nsprt'] * (sp['ndead'][1] + sp['ndead'][2] * v))
            u = self.s2.draw(self.seed2)
            n[s] = int(e[s] + u)
            C += n[s]
        P = self.maxtr - self.ntree[i][j] - int(B)
        ns = min(P, C)
        x = 0
        if P <= 0:
            return
        if P < C:
            m = sum(1 for s in range(1, ns_ + 1) if e[s] > 0)
            pr = [0.0] + [f(1.0 / m) if e[s] > 0 else 0.0 for s in range(1, ns_ + 1)]
            cum = self.cumul(pr)
            removed = 0
            while removed < C - P:
                u = self.s2.draw(self.seed2)
                s = self.select(cum, u)
                if s and n[s] > 0:
                    n[s] -= 1
                    removed += 1
        else:
            u = self.s2.draw(self.seed2)
            x = min(P - ns, int(u + T))
            if x > 0:
                pr = [0.0] + [f(q[s][DEL[self.sp[s - 1]['ilite']]] / T) for s in range(1, ns_ + 1)]
                cum = self.cumul(pr)
                for _ in range(x):
                    u = self.s2.draw(self.seed2)
                    s = self.select(cum, u)
                    if s:
                        n[s] += 1
        if x + ns == 0:
            return
        nt = self.ntree[i][j]
        for s in range(1, ns_ + 1):
            sp = self.sp[s - 1]
            if sp['regw'] != 0 and n[s] > 0:
                for _ in range(n[s]):
                    nt += 1
                    z = self.g2.draw(self.seed2)
                    self.ispec[i][j][nt] = s
                    self.icb[i][j][nt] = 1
                    self.nogro[i][j][nt] = 0
                    self.dbh[i][j][nt] = f(2.5 + 0.5 * abs(z))
        self.ntree[i][j] = nt

    def cumul(self, pr):
        cum = [0.0] * len(pr)
        c = 0.0
        for s in range(1, len(pr)):
            c = f(c + pr[s])
            cum[s] = c
        return cum

    def select(self, cum, u):
        for s in range(1, len(cum)):
            if u <= cum[s]:
                return s
        return 0

    # ---------------- bookkeeping -----------------
    def books(self, i, j):
        self.bioms[i][j] = 0.0
        fla = self.fla[i][j]
        flai = self.flai[i][j]
        al = self.al[i][j]
        for h in range(1, 86):
            fla[h] = 0.0
        for m in range(1, 13):
            flai[m] = 0.0
        for s in range(1, self.nspec + 1):
            self.basp[i][j][s] = 0.0
        fh = 2
        N = 0.0
        A = self.parea
        mstart = int(self.dstart / 30)
        mlast = min(12, int(self.dend / 30) + 1)
        for k in range(1, self.ntree[i][j] + 1):
            s = self.ispec[i][j][k]
            sp = self.sp[s - 1]
            D = self.dbh[i][j][k]
            cb = self.icb[i][j][k]
            e = math.exp(sp['hb2'] * D)
            H = f(sp['hb1'] * (1 - e) ** sp['hb3'])
            if H < 1.37:
                H = f(1.37)
                t = 1
            else:
                t = min(85, int(H + 0.5))
            fh = max(fh, t)
            if cb >= H:
                continue
            L = self.aleaf(D, H, cb, sp['iform'])
            qq = L / (t - cb + 1)
            qq = f(qq)
            ac = self.light[sp['ilite'] - 1][0]
            nn = 0
            low = None
            for h in range(t, cb - 1, -1):
                if al[h + 1] >= ac:
                    fla[h] = f(fla[h] + qq / A)
                    nn += 1
                    low = h
                else:
                    break
            self.icb[i][j][k] = low if low is not None else t + 1
            Ld = qq * nn
            Ld = f(Ld)
            for m in range(1, 13):
                if sp['iform'] > 5 and not (mstart + 1 <= m <= mlast):
                    flai[m] = f(flai[m] + Ld / A * 0.1)
                else:
                    flai[m] = f(flai[m] + Ld / A)
            Bw = self.wood(D, sp['iform'])
            self.bioms[i][j] = f(self.bioms[i][j] + Bw)
            D2 = f(D + self.dinco(sp['grate'], Ld, D, H, sp['dbhmx'], sp['hb1'], sp['hb2'], sp['hb3']))
            N = f(N + self.wood(D2, sp['iform']) - Bw)
            self.basp[i][j][s] = f(self.basp[i][j][s] + PI * (D / 200) ** 2)
        al[fh + 1] = 1.0
        sm = 0.0
        for h in range(fh, 0, -1):
            sm = sm + fla[h]
            al[h] = f(math.exp(-self.xk * sm))
        self.itop[i][j] = fh
        S = self.avn[self.isoil[i][j]]
        if N > S:
            r = f(S / N)
            for k in (1, 2, 3):
                self.fnit[k] = self.fertf(k, r)
        else:
            for k in (1, 2, 3):
                self.fnit[k] = self.fertf(k, 1.0)

    # ---------------- grid and reports -----------------
    def plot_lai(self, i, j):
        s = 0.0
        for h in range(1, 86):
            s = s + self.fla[i][j][h]  # sums are formed in double
        return f(s)

    def dla(self, i, j, h, b, d):
        if h > 85:
            return 0.0
        fla = self.fla
        s = 0.0
        if d == 0:
            for hh in range(h, 86):
                s = s + fla[i][j][hh]  # sums are formed in double
            return f(s)
        ii, jj = i, j
        hb = h
        while hb <= 85:
            for hh in range(hb, min(hb + b - 1, 85) + 1):
                s = s + fla[ii][jj][hh]
            hb += b
            if d == 1:
                ii = ii - 1 if ii > 1 else self.nrow
            elif d == 2:
                jj = jj + 1 if jj < self.ncol else 1
            elif d == 3:
                ii = ii + 1 if ii < self.nrow else 1
            else:
                jj = jj - 1 if jj > 1 else self.ncol
        return f(s)

    def grid(self):
        g = f(10000 / self.parea)
        nP = self.nrow * self.ncol
        sn = 0
        sb = sb2 = slai = 0.0
        stop = 0
        sbas = [0.0] * (self.nspec + 1)
        for j in range(1, self.ncol + 1):
            for i in range(1, self.nrow + 1):
                if self.igrid == 1:
                    for h in range(1, self.itop[i][j] + 1):
                        Lb = 0.0
                        hb, ii = h, i
                        while hb <= 85:
                            for hh in range(hb, min(hb + max(self.nrise, 1) - 1, 85) + 1):
                                Lb = Lb + self.fla[ii][j][hh]  # sums are formed in double
                            hb += max(self.nrise, 1)  # a beam rising less than a layer climbs one
                            ii = ii + 1 if ii < self.nrow else 1
                        Lb = f(Lb)
                        dsum = 0.0
                        for d in range(5):
                            dsum += math.exp(-self.xk * self.dla(i, j, h, 10, d))
                        self.al[i][j][h] = f(self.fbeam * math.exp(-self.xk * Lb)
                                             + (self.fdiff / 5) * dsum)
                sn += self.ntree[i][j]
                b = f(self.bioms[i][j] / 1000)
                sb = f(sb + b)
                sb2 = f(sb2 + b * b)
                slai = f(slai + self.plot_lai(i, j))
                stop += self.itop[i][j]
                for s in range(1, self.nspec + 1):
                    sbas[s] = f(sbas[s] + self.basp[i][j][s])
        if self.iyear % self.iprint == 0:
            self.printing()
        if self.iyear % self.itrace == 0:
            dens = f(sn / nP * g)
            mb = f(sb / nP * g)
            if nP > 1:
                sd = f(math.sqrt(max(0.0, (sb2 - sb * sb / nP) / (nP - 1))) * g)  # a variance that rounding made negative counts as 0
            else:
                sd = 0.0  # a single plot has no spread
            bas = [f(sbas[s] / nP * g) for s in range(1, self.nspec + 1)]
            tot = 0.0
            for v in bas:
                tot = f(tot + v)
            lai = f(slai / nP)
            can = f(stop / nP)
            line = '%3d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f' % (self.iyear, dens, mb, sd, tot, lai, can)
            line += ''.join('%6.2f' % v for v in bas) + '\n'
            with open('m_tracer_out.txt', 'w' if self.iyear <= 0 else 'a') as fh:
                fh.write(line)

    def printing(self):
        ns = self.nspec
        nP = self.nrow * self.ncol
        A = f(nP * self.parea / 10000)
        cls = [[0] * 11 for _ in range(ns + 1)]
        alls = [0] * 11
        cnt = [0] * (ns + 1)
        ba = [0.0] * (ns + 1)
        pres = [0] * (ns + 1)
        n10 = 0
        sD = sD2 = 0.0
        nT = 0
        sbio = sla = BA = 0.0
        stop = 0
        for j in range(1, self.ncol + 1):
            for i in range(1, self.nrow + 1):
                if self.ntree[i][j] == 0:
                    continue
                here = [0] * (ns + 1)
                for k in range(1, self.ntree[i][j] + 1):
                    s = self.ispec[i][j][k]
                    D = self.dbh[i][j][k]
                    c = min(10, int(D / 10 + 1))
                    cls[s][c] += 1
                    alls[c] += 1
                    cnt[s] += 1
                    if D >= 10:
                        n10 += 1
                    here[s] = 1
                    sD = f(sD + D)
                    sD2 = f(sD2 + D * D)
                    nT += 1
                for s in range(1, ns + 1):
                    pres[s] += here[s]
                sbio = f(sbio + self.bioms[i][j])
                sla = f(sla + self.plot_lai(i, j))
                for s in range(1, ns + 1):
                    ba[s] = f(ba[s] + self.basp[i][j][s])
                    BA = f(BA + self.basp[i][j][s])
                stop += self.itop[i][j]
        freq = [f(pres[s] / nP) for s in range(ns + 1)]
        rd = [f(100 * cnt[s] / nT) if nT > 0 else 0.0 for s in range(ns + 1)]
        rba = [f(100 * ba[s] / BA) if BA > 0 else 0.0 for s in range(ns + 1)]
        iv = [f((rd[s] + rba[s]) / 2) for s in range(ns + 1)]
        dens = f(nT / A)
        d10 = f(n10 / A)
        bah = f(BA / A)
        bio = f((sbio / 1000) / A)
        lai = f(sla / nP)
        can = f(stop / nP)
        if nT > 0:
            mD = f(sD / nT)
            sdD = f(math.sqrt(max(0.0, (sD2 - sD * sD / nT) / (nT - 1)))) if nT > 1 else 0.0
        else:
            mD = sdD = 0.0
        o = []
        o.append('Simulation year: %d \n' % self.iyear)
        o.append('Stand Structure by Species:\n')
        o.append('Species Dbh Distribution (#/ha, in 10-cm classes):\n')
        for s in range(1, ns + 1):
            o.append(self.sp[s - 1]['scode'] + ''.join('%10.2f' % (cls[s][k] / A) for k in range(1, 11)) + '\n')
        o.append('All ' + ''.join('%10.2f' % (alls[k] / A) for k in range(1, 11)) + '\n\n')
        o.append('Spp.  Dens. Rel.Dens. BA Rel.BA IV200 Freq.:\n')
        for s in range(1, ns + 1):
            o.append(self.sp[s - 1]['scode'] + '%6.1f %6.1f %6.1f %6.2f %6.2f %6.2f\n' % (
                cnt[s] / A, rd[s], ba[s] / A, rba[s], iv[s], freq[s]))
        o.append('\nStand Aggregates:\n')
        o.append('Density 1/ha: (total) %6.2f and of stems>10cm %6.2f\n' % (dens, d10))
        o.append('Basal Area (sq.m/ha) %6.2f\n' % bah)
        o.append('Mean Dbh (cm), %6.2f with s.d. %6.2f\n' % (mD, sdD))
        o.append('Woody biomass (Mg/ha) %6.2f\n' % bio)
        o.append('Leaf-area index %6.2f\n' % lai)
        o.append('Average canopy height (m) %6.2f\n' % can)
        o.append('\n')
        with open('m_print_out.txt', 'w' if self.iyear <= 0 else 'a') as fh:
            fh.write(''.join(o))


def main():
    Model().run()


if __name__ == '__main__':
    main()
