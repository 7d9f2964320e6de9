# An independent calculation of the forest succession model's result files,
# written apart from the library from the description of the model: every
# stored quantity rounded to single precision, formulas in double, exp and pow
# of double precision, sums in species order in single precision.
#
# python3 independent_model.py INPUT OUT DEX writes the expected
# "forsucc_out.txt" and "forsucc_dex.txt" of INPUT; it made the *_out.txt and
# *_dex.txt files beside it. It reads well-formed input only.
import struct, math, sys, re

def f32(x):
    if math.isnan(x) or math.isinf(x): return x
    try: return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError: return math.inf if x > 0 else -math.inf

def fmt(conversion, v):
    m = re.match(r'^(\s*)%(\d+)\.(\d+)([ef])$', conversion)
    lead, w, p, conv = m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)
    if math.isnan(v):
        s = ('-nan' if math.copysign(1, v) < 0 else 'nan')
    else:
        s = ('%.' + str(p) + conv) % v
    if conv == 'e':
        s = re.sub(r'e([+-])(\d\d)$', r'e\g<1>0\2', s)
    return lead + s.rjust(w)

class Reader:
    def __init__(s, text): s.t = text; s.p = 0
    def skip(s):
        while s.p < len(s.t) and s.t[s.p] in ' \t\r\n\v\f': s.p += 1
    def word(s, lim):
        s.skip(); b = s.p
        while s.p < len(s.t) and s.t[s.p] not in ' \t\r\n\v\f': s.p += 1
        return s.t[b:s.p][:lim]
    def real(s):
        s.skip(); m = re.match(r'[+-]?(\d+\.?\d*([eE][+-]?\d+)?|\.\d+([eE][+-]?\d+)?)', s.t[s.p:])
        if not m: return None
        s.p += m.end(); return f32(float(m.group(0)))
    def integer(s):
        s.skip(); m = re.match(r'[+-]?\d+', s.t[s.p:])
        s.p += m.end(); return int(m.group(0))
    def rest(s, lim):
        s.skip(); e = s.p
        while e < len(s.t) and s.t[e] not in '\r\n': e += 1
        r = s.t[s.p:e]; s.p = e; return r[:lim]

def pw(a, b):
    try: return a ** b if not (a < 0 and b != int(b)) else math.nan
    except OverflowError: return math.inf
    except ZeroDivisionError: return math.inf

def count(a, b, c):
    if c == 0: return 1
    q = (a - b) / c
    r = math.floor(q)
    if q - r >= 0.5: r = math.ceil(q)
    return int(r) + 1

def run(text):
    R = Reader(text)
    param = [0.0] * 80
    R.word(19); name = R.word(19)
    R.word(19); endv = R.real()
    R.word(19); startv = R.real()
    R.word(19); inc = R.real()
    R.word(19); sub = R.rest(99)
    R.word(19); t0 = R.real()
    R.word(19); t1 = R.real()
    R.word(19); dt = R.real()
    R.word(19); npr = R.integer() % (1 << 32)
    R.word(19); tunit = R.word(39)
    R.word(19); n = R.integer()
    R.word(19); rel = R.integer() != 0
    R.word(19); prop = R.integer() == 1
    R.word(19); relunit = R.word(39)
    sens = None
    def group(slot, cnt):
        nonlocal sens
        for i in range(cnt):
            lab = R.word(19); v = R.real()
            if v is not None: param[slot + i] = v
            if lab.lower() == name.lower(): sens = slot + i
    def word():
        R.word(19); return R.word(39)
    group(0, n); group(12, n); group(16, n); baunit = word(); group(4, n); numunit = word(); group(8, n); word()
    group(20, n); group(24, n); group(28, n); word(); group(32, n); group(36, n); word()
    group(40, n); word(); group(44, n); word(); group(48, n); word()
    for s in range(52, 59):
        group(s, 1); word()
    group(59, n); word()
    runs = count(endv, startv, inc)
    rows = count(t1, t0, f32(float(npr) * dt))
    out = []; dex = []
    cols = []
    for i in range(1, n + 1): cols.append(("RelBA%d" % i + relunit) if rel else ("BA%d" % i + baunit))
    cols.append("BATotal" + baunit)
    for i in range(1, n + 1): cols.append(("RelNum%d" % i + relunit) if rel else ("Num%d" % i + numunit))
    cols.append("NumTotal" + numunit)
    cols = [c[:19] for c in cols]
    yax = ("BA__" + baunit + relunit)[:99]
    for f in (out, dex):
        f.append(" Number_of_runs: %d" % runs)
        f.append("\n Number_of Variables (States+1): %d" % (2 * n + 2))
        f.append("\n Number of data: %d" % rows)
        f.append("\n Title: Forest Succession")
        f.append("\n Sub_title: %s" % sub)
    out.append("\n Y_axis_title (depends on absolute or propor: %s" % yax)
    out.append("\n %s" % ("Time" + tunit)[:99])
    for c in cols: out.append(" " + c)
    out.append("\n")
    dex.append("\n Y_axis_title (numbers): %s" % yax)
    dex.append("\n Index")
    for c in cols: dex.append(" " + c)
    dex.append("\n")
    stand_in = startv
    if sens is not None: param[sens] = startv
    for r in range(1, runs + 1):
        val = param[sens] if sens is not None else stand_in
        for f in (out, dex):
            f.append(" Simulation run number=%d" % r)
            f.append(":  %s=%s\n" % (name, fmt("%6.2e", val)))
        P = param
        b2 = [f32(2.0 * (P[16 + i] - 137.0) / P[12 + i]) for i in range(n)]
        b3 = [f32(b2[i] / (2.0 * P[12 + i])) for i in range(n)]
        Pp = [f32(P[12 + i] * P[16 + i]) for i in range(n)]
        D = [P[i] for i in range(n)]; A = [P[8 + i] for i in range(n)]; N = [P[4 + i] for i in range(n)]
        def basal(d, nn): return f32(d * (d * 0.7854) * nn)
        def vectors():
            BA = [basal(D[i], N[i]) for i in range(n)]
            bt = 0.0
            for b in BA: bt = f32(bt + b)
            nt = 0.0
            for x in N: nt = f32(nt + x)
            x = BA + list(N)
            s = [0.0 if bt == 0 else f32(BA[i] / bt) for i in range(n)] + [0.0 if nt == 0 else f32(N[i] / nt) for i in range(n)]
            return x, s, bt, nt
        c = 1.0
        def series(x, s, bt, nt): return x + s + [bt, nt]
        x, s, bt, nt = vectors()
        st = [[v, v, v, 0.0, v] for v in series(x, s, bt, nt)]
        def row(tl, x, s, bt, nt):
            line = fmt(" %6.2f", tl)
            for i in range(n): line += fmt("%10.4f", s[i]) if rel else fmt(" %10.2e", x[i])
            line += fmt(" %10.2e", bt)
            for i in range(n): line += fmt("%10.4f", s[n + i]) if rel else fmt(" %10.2e", x[n + i])
            line += fmt(" %10.2e", nt) + "\n"
            out.append(line)
        row(t0, x, s, bt, nt)
        t = t0
        for rr in range(1, rows):
            for _ in range(npr):
                # 1
                H = [f32(D[i] * b2[i] + 137.0 - D[i] * (D[i] * b3[i])) for i in range(n)]
                BA = [basal(D[i], N[i]) for i in range(n)]
                LA = [f32(P[44 + i] * (D[i] * D[i])) for i in range(n)]
                BT = 0.0
                for b in BA: BT = f32(BT + b)
                g = []
                for i in range(n):
                    S = 0.0
                    for k in range(n):
                        if H[k] > H[i]: S = f32(S + LA[k])
                    AL = f32(P[52] * math.exp(-P[53] * S))
                    rl = f32(P[20 + i] * (1 - math.exp(-P[24 + i] * (AL - P[28 + i]))))
                    lo, hi, T = P[32 + i], P[36 + i], P[54]
                    tau = 0.0 if hi - lo == 0 else f32((T - lo) * 4 * (hi - T) / ((hi - lo) ** 2))
                    C = 1.0 if P[55] == 0 else f32(1 - BT / P[55])
                    G = 0.0 if D[i] == 0 else f32(rl * P[40 + i] * tau * C * LA[i] / D[i])
                    q = 0.0 if Pp[i] == 0 else f32(H[i] * D[i] / Pp[i])
                    E = f32(D[i] * (3 * b2[i]) + 274 - D[i] * (D[i] * (4 * b3[i])))
                    gi = 0.0 if E == 0 else f32(f32((1 - q) * G) / E)
                    g.append(gi)
                L = []
                for i in range(n):
                    A[i] = f32(A[i] + dt)
                    u = f32(1 - pw(1 - P[48 + i], A[i]))
                    v = f32(1 - pw(1 - P[56], A[i])) if P[57] > g[i] else 0.0
                    m = f32(u + v)
                    L.append(f32(-m * N[i]))
                Rc = [0.0] * n
                if c * P[58] <= t:
                    Rc = [f32(P[59 + i] * N[i]) if prop else P[59 + i] for i in range(n)]
                    c = f32(c + 1)
                    tot = 0.0
                    for x_ in Rc: tot = f32(tot + x_)
                    if n: N[0] = f32(N[0] - tot)
                for i in range(n): D[i] = f32(D[i] + g[i] * dt)
                for i in range(n):
                    v = N[i] + L[i] * dt + Rc[i]
                    v = min(max(v, 0.0), 1e12)
                    N[i] = f32(v)
                x, s, bt, nt = vectors()
                T = f32(t - t0)
                for k, v in enumerate(series(x, s, bt, nt)):
                    a = st[k]
                    a[0] = v if v >= a[0] else a[0]
                    a[1] = v if a[1] >= v else a[1]
                    a[2] = f32(dt * (T * a[2] / dt + v) / (dt + T))
                    a[3] = f32(dt * (T * a[3] / dt + (v - a[2]) ** 2) / (dt + T))
                    a[4] = v
                t = f32(t + dt)
            row(f32(t0 + rr * npr * dt), x, s, bt, nt)
        for a in st: a[3] = f32(math.sqrt(a[3]))
        for j, tag in enumerate([" max", " min", " avg", " rms", " end"]):
            line = tag
            vals = [a[j] for a in st]
            xs, ss, btv, ntv = vals[:2 * n], vals[2 * n:4 * n], vals[4 * n], vals[4 * n + 1]
            for i in range(n): line += fmt(" %10.4f", ss[i]) if rel else fmt(" %10.2e", xs[i])
            line += fmt(" %10.2e", btv)
            for i in range(n): line += fmt(" %10.4f", ss[n + i]) if rel else fmt(" %10.2e", xs[n + i])
            line += fmt(" %10.2e", ntv) + "\n"
            dex.append(line)
        if sens is not None: param[sens] = f32(param[sens] + inc)
        else: stand_in = f32(stand_in + inc)
    return "".join(out), "".join(dex)

if __name__ == "__main__":
    o, d = run(open(sys.argv[1]).read())
    open(sys.argv[2], "w").write(o)
    open(sys.argv[3], "w").write(d)
