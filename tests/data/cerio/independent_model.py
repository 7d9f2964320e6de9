# An independent calculation of the cladoceran model's result files, written
# apart from the library from the description of the model: every stored
# quantity rounded to single precision, formulas in double, sin, cos, acos,
# exp and pow from the C library in single precision.
#
# python3 independent_model.py INPUT OUT DEX writes the expected
# "cerio_out.txt" and "cerio_dex.txt" of INPUT; it made the *_out.txt and
# *_dex.txt files beside it.
import ctypes, struct, math, sys
libm = ctypes.CDLL("libm.so.6")
for name in ("sinf", "cosf", "acosf", "expf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
libm.powf.restype = ctypes.c_float; libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]
def f(x): return struct.unpack('f', struct.pack('f', x))[0]
def sinf(x): return libm.sinf(f(x))
def cosf(x): return libm.cosf(f(x))
def acosf(x): return libm.acosf(f(x))
def expf(x): return libm.expf(f(x))
def powf(x, y): return libm.powf(f(x), f(y))
def C(x): return x  # constants as written, in double precision; powf rounds its exponent itself

def parse_real(field):
    s = field.replace(' ', '')
    if s == '': return 0.0
    if '.' not in s and 'e' not in s.lower(): return f(float(s))  # f17.0: no implied decimals
    return f(float(s))

lines = open(sys.argv[1]).read().split('\n')
pos = 0
def rec():
    global pos
    line = lines[pos]; pos += 1
    return line.ljust(34)
def text_rec(): l = rec(); return l[17:34]
def real_rec(): l = rec(); return parse_real(l[17:34])
def int_rec(): l = rec(); s = l[17:34].replace(' ', ''); return int(s) if s else 0

name = text_rec(); end = real_rec(); start = real_rec(); inc = real_rec(); subtitle = text_rec()
t0 = real_rec(); t1 = real_rec(); dt = real_rec(); pi = int(real_rec()); text_rec()
env = int_rec(); sup = int_rec()
p = [0.0] * 99
sens_slot = 0
def V(*slots):
    global sens_slot
    for s in slots:
        label = lines[pos][:17]
        p[s] = real_rec()
        if name.strip() and label.strip().lower() == name.strip().lower(): sens_slot = s
def S(): text_rec()
V(1,2,3); S(); V(5,6,7); V(9,10,11); S(); V(13); S(); V(14,15,16); S(); V(18,19,20); S(); V(22,23); S(); V(24,25); S()
V(26,27,28); V(30,31,32); S(); V(34,35); S(); V(36,37,38,39,40,41,42,43); S(); V(44,45,46); V(48); S()
V(49,50,51); S(); V(53,54,55); V(57,58,59); S(); V(61,62,63); S(); V(64,65); S()
if env == 0:
    for g in [(74,75),(76,77),(78,79),(80,81),(82,83),(84,),(86,),(87,),(88,),(89,),(90,),(91,),(92,94,93,95),(96,97),(98,)]: V(*g); S()
elif env == 1:
    V(66,67); S(); V(68,69); S()
    if sup == 1: V(70,71); S(); V(72,73); S()
    for g in [(74,75),(78,),(85,),(86,),(96,97),(98,)]: V(*g); S()
else:
    for g in [(74,75),(78,79),(80,81),(82,83),(85,),(86,),(96,97),(98,)]: V(*g); S()

def count(a, b, c):
    if c == 0: return 1
    q = f(f(a - b) / c)
    r = math.trunc(q)
    if q - r >= 0.5: r = math.floor(abs(q) + 0.5) * (1 if q >= 0 else -1)
    return int(r) + 1
runs = count(end, start, inc)
rows = count(t1, t0, f(max(pi, 1) * dt))
N = 3
ROWS = 3000
hist_r = [[0.0]*(ROWS+1) for _ in range(5)]; hist_m = [[0.0]*(ROWS+1) for _ in range(5)]
hist_M = [[0.0]*(ROWS+1) for _ in range(5)]; hist_F = [[0.0]*(ROWS+1) for _ in range(5)]
z4 = lambda: [0.0]*6
st = dict(F=z4(), M=z4(), X=z4(), D=z4(), Cg=z4(), c=z4(), Sv=z4(), hl=z4(), r=z4(), Ing=z4(), g=z4(), x=z4(),
          cum=z4(), H=z4(), Q=z4(), z=z4(), m=z4(), md=z4(), inF=z4(), inM=z4(), outF=z4(), outM=z4())
F, M, X, D, Cg, c, Sv, hl, r, Ing, g, x, cum, H, Q, z, m, md, inF, inM, outF, outM = (st[k] for k in
    "F M X D Cg c Sv hl r Ing g x cum H Q z m md inF inM outF outM".split())
sc = dict(E=0.0, R=0.0, A1=0.0, A2=0.0, Aprev=0.0, DD=0.0, PS=0.0, T=0.0, P=0.0, I=0.0, sinlat=0.0, coslat=0.0)

def rowi(v):  # history row a lag reads, within 1..3000
    if not (v >= 1): return 1
    if v >= ROWS: return ROWS
    return int(v)

def environment(t, q):
    if env == 0:
        decl = f(C(0.4093) * sinf((t - C(82.2)) * C(0.01720548)))
        a = f((-sinf(decl) * sc['sinlat'] - C(0.1047)) / (cosf(decl) * sc['coslat']))
        a = min(1.0, max(-1.0, a))
        sc['P'] = f(C(7.639) * acosf(a))
        sc['T'] = f(q[79] * sinf((t - q[82]) * C(0.01720548)) + q[78])
        sc['I'] = f(q[81] * sinf((t - q[83]) * C(0.01720548)) + q[80])
    else:
        sc['I'] = 0.0; sc['P'] = q[85]; sc['T'] = q[78]

def prepare(q):
    for s in range(2, N+1):
        Cg[s] = f(q[s] / (q[4+s] * q[13+s]))
        q[52+s] = f(q[52+s] * (Cg[s] * q[13+s])); q[56+s] = f(q[56+s] * (Cg[s] * q[13+s]))
        Q[s] = f(q[42] * q[13+s] * Cg[s])
    a = q[13+N]; fm = q[42]
    q[36] = f(q[36] * (a*fm)); q[38] = f(q[38] * (a*fm)); q[37] = f(q[37]*a); q[39] = f(q[39]*a)
    sc['sinlat'] = sinf(q[84] * C(0.017444445)); sc['coslat'] = cosf(q[84] * C(0.017444445))

def initial(q, tnow):
    for s in range(1, N+1):
        D[s] = q[4+s]; F[s] = M[s] = X[s] = 0.0; c[s] = f(q[4+s]/dt); hl[s] = f(q[8+s]/dt)
        n = int(q[8+s]/dt)
        for j in range(1, min(n, ROWS)+1):
            hist_r[s][j] = f(q[s]/q[4+s]); hist_m[s][j] = q[43+s]; hist_F[s][j] = 0.0; hist_M[s][j] = 0.0
        H[s] = 0.0; g[s] = 1.0; Sv[s] = expf(-q[43+s] * q[4+s])
    environment(tnow, q)
    sc['DD'] = 0.0; sc['A1'] = q[96]; sc['A2'] = q[97]; sc['PS'] = 0.0; sc['E'] = 0.0
    sc['Aprev'] = f(sc['A1'] + sc['A2']); sc['R'] = q[98]
    for s in range(1, N+1):
        c[s] = f(D[s]/dt); cum[s] = c[s] if s == 1 else f(cum[s-1] + c[s])
    for s in range(2, N+1): x[s] = c[s]

def parab(v, lo, hi): return f(4*(v-lo)*(hi-v)/((hi-lo)*(hi-lo)))

def step(q, t, tstart):
    environment(t, q)
    if env == 0:
        T = sc['T']
        fT1 = parab(T, q[94], q[92]); fT2 = parab(T, q[95], q[93])
        Ap = sc['Aprev']
        if abs(tstart + 365 - t) <= C(0.1):
            sc['A1'] = q[96]; sc['A2'] = q[97]; Ap = f(sc['A1'] + sc['A2'])
        Xc = f(Ap * q[88] / q[87])
        k = f(C(0.0088)*Xc + C(0.053)*powf(Xc, C(0.6666667)) + q[90])
        Ir = f(sc['I'] / q[89]); kz = f(k * q[91])
        fL = f((C(2.7182817)/kz) * (expf(-Ir * expf(-kz)) - expf(-Ir)))
        G1 = f(fT1 * q[76] * fL * sc['A1']); G2 = f(fT2 * q[77] * fL * sc['A2'])
    else:
        if sup == 1:
            G1 = f(q[66] * sinf(C(3.14)*t / (q[70]*q[72]))) if q[66] != 0 else 0.0
            G2 = f(q[67] * sinf(C(3.14)*(t - q[73]) / (q[71]*q[72]))) if q[67] != 0 else 0.0
        else:
            G1 = q[66]; G2 = q[67]
    if G1 < 0: G1 = 0.0
    if G2 < 0: G2 = 0.0
    A = f(sc['A1'] + sc['A2']); sc['Aprev'] = A
    if A == 0: fA1, fA2 = 0.0, 1.0
    else: fA1 = f(sc['A1']/A); fA2 = f(1 - fA1)
    fTz = parab(sc['T'], q[23], q[22]); fP = parab(sc['P'], q[25], q[24]); qual = f(fA1*q[74] + fA2*q[75])
    for s in range(2, N+1):
        Ing[s] = f(q[13+s] * A / (q[17+s] + A) * fTz * fP / (1 + expf((q[86] - q[25+s]) / q[29+s])))
        r[s] = f(Ing[s] * Cg[s] * qual)
    Iad = Ing[N]
    fEgg = f(1 / (1 + expf((q[42] - Iad / q[13+N]) / q[43])))
    m[1] = q[44]
    for s in range(2, N+1):
        z[s] = f(q[48+s] / (1 + expf((q[52+s] - H[s]) / q[56+s]))); m[s] = f((1 + z[s]) * q[43+s])
    h = 1.0 if (sc['DD'] >= q[63] and sc['PS'] >= q[65]) else 0.0
    b = f(q[34] / (1 + expf((q[36] - Iad) / q[37]))); nb = f(q[35] / (1 + expf((q[38] - Iad) / q[39])))
    Fad = F[N]
    Rm = 0.0 if Fad == 0 else f((M[N] + M[2]) / X[N])
    fMate = f(Rm / (q[40] + Rm))
    for s in range(1, N+1):
        c[s] = f(D[s]/dt); cum[s] = c[s] if s == 1 else f(cum[s-1] + c[s])
    g[1] = 1.0
    lag = [0]*5
    for s in range(2, N+1):
        x[s] = f(c[s] - (1 - g[s]))
        j = rowi(x[s]) if x[s] > c[s] else rowi(c[s]); lag[s] = j
        gg = 1.0 if hist_r[s][j] == 0 else f(hist_r[s][1] / hist_r[s][j])
        if X[s] == 0: gg = 1.0
        elif gg > 2: gg = 2.0
        g[s] = gg
    inF[1] = f(h * sc['R']); inM[1] = 0.0
    Vb = f(fEgg * nb * Fad); Wb = f(nb * (1 - fEgg) * Fad * q[41])
    j = rowi(c[1])
    outF[1] = f(hist_F[1][j] * g[1] * Sv[1]); outM[1] = f(hist_M[1][j] * g[1] * Sv[1])
    inF[2] = f(Vb + outF[1]); inM[2] = f(Wb + outM[1])
    for s in range(1, N+1): md[s] = hist_m[s][rowi(c[s])]
    for s in range(2, N+1):
        j = lag[s]
        outF[s] = f(hist_F[s][j] * g[s] * Sv[s]); outM[s] = f(hist_M[s][j] * g[s] * Sv[s])
        inF[s+1] = outF[s]; inM[s+1] = outM[s]
    T = sc['T']; P = sc['P']
    if T <= q[62]: sc['R'] = f(sc['R'] + sc['E']); sc['E'] = 0.0
    if T >= q[61]: sc['DD'] = f(sc['DD'] + (T - q[61]) * dt)
    else: sc['DD'] = 0.0
    if P >= q[64]: sc['PS'] = f(sc['PS'] + (P - q[64]) * dt)
    sc['E'] = f((sc['E'] + Fad * (1 - fEgg) * b * fMate * dt) * (1 - q[48] * dt))
    if sc['R'] > 0:
        R = sc['R']; R = f(R - h*R - q[48]*dt*R)
        if R < 0: R = 0.0
        sc['R'] = R
    Z = f(sum(Ing[s] * (F[s] + q[13] * M[s]) for s in range(2, N+1)))
    if env == 1:
        if sc['A1'] >= q[68]: G1 = 0.0
        if sc['A2'] >= q[69]: G2 = 0.0
    a1 = f(sc['A1'] + (G1 - fA1*Z) * dt); sc['A1'] = 0.0 if a1 < 0 else a1
    a2 = f(sc['A2'] + (G2 - fA2*Z) * dt); sc['A2'] = 0.0 if a2 < 0 else a2
    for s in range(2, N+1):
        hh = f(H[s] + (Q[s] - r[s]) * dt); H[s] = 0.0 if hh < 0 else hh
    for s in range(1, N+1):
        Sv[s] = f(Sv[s] + (md[s]*g[s] - m[s]) * Sv[s] * dt)
        D[s] = f(D[s] + (1 - g[s]) * dt)
        if D[s] < q[4+s]: D[s] = q[4+s]
        ff = f(F[s] + (inF[s] - outF[s] - m[s]*F[s]) * dt); F[s] = 0.0 if ff < 0 else ff
        mm = f(M[s] + (inM[s] - outM[s] - m[s]*M[s]) * dt); M[s] = 0.0 if mm < 0 else mm
        X[s] = f(F[s] + M[s])

def shift():
    for s in range(1, N+1):
        n = min(int(hl[s]), ROWS) if hl[s] >= 1 else 0
        if n >= 2:
            for col in (hist_r, hist_m, hist_M, hist_F):
                col[s][2:n+1] = col[s][1:n]
        hist_r[s][1] = r[s]; hist_m[s][1] = m[s]; hist_M[s][1] = inM[s]; hist_F[s][1] = inF[s]

def outputs():
    tot = 0.0
    for s in range(1, N+1): tot = f(tot + X[s] + sc['E'])
    return [sc['E'], F[2], F[3], f(M[2] + M[3]), sc['A1'], sc['A2'], tot, sc['T'], sc['P'], sc['I']]

idx = dict(mx=[0.0]*10, mn=[0.0]*10, avg=[0.0]*10, rms=[0.0]*10, end=[0.0]*10)
def stats(v, t):
    if t == t0:
        for i in range(10): idx['mx'][i] = idx['mn'][i] = idx['avg'][i] = idx['end'][i] = v[i]; idx['rms'][i] = 0.0
        return
    k = f((t - t0) / dt); w = f(dt / (t + dt - t0))
    for i in range(10):
        if v[i] >= idx['mx'][i]: idx['mx'][i] = v[i]
        if idx['mn'][i] >= v[i]: idx['mn'][i] = v[i]
        idx['avg'][i] = f((idx['avg'][i]*k + v[i]) * w)
        d = v[i] - idx['avg'][i]
        idx['rms'][i] = f((d*d + idx['rms'][i]*k) * w)
        idx['end'][i] = v[i]

def e3(v, prec):
    s = ("%." + str(prec) + "e") % v
    mant, ex = s.split('e'); return mant + 'e' + ex[0] + ex[1:].rjust(3, '0')
def E(v, width, prec): return e3(v, prec).rjust(width)
titles = "Eggs      Fem_neon  Fem_adult Males     Algae1    Algae2    Total     Temp      Photoper  Light     "
def file_header(last):
    return ("Number_of_runs: %d \nNumber_of_states: %d \nNumber_of_data: %d \nTitle: Cladocera_Stage_Structure\n"
            "Sub_title: %s\nY_axis_title: Dens_or_Temp_or_Phper_or_Light\n%s%s\n" % (runs, 10, rows, subtitle, last, titles))
def run_header(run, value): return "Run number=%3d:  %s =%s\n" % (run, name, E(value, 10, 4))
out = []; dex = []
value = start
run = 1
if sens_slot: p[sens_slot] = value
while True:
    q = list(p)
    prepare(q)
    tnow = t0; steps = 0
    initial(q, tnow)
    stats(outputs(), tnow)
    while True:
        if tnow == t0:
            if run <= 1: out.append(file_header("Time__[days] "))
            out.append(run_header(run, value))
        out.append(("%10.2f " % tnow) + "".join(E(v, 10, 3) + " " for v in outputs()) + "\n")
        while True:
            step(q, tnow, t0); shift(); stats(outputs(), tnow); steps += 1; tnow = f(tnow + dt)
            if steps >= pi: break
        steps = 0
        if not (tnow < t1 or abs(tnow - t1) < C(0.001)): break
    if run <= 1: dex.append(file_header("Index "))
    dex.append(run_header(run, value))
    for key, lab in (('mx', 'max    '), ('mn', 'min    '), ('avg', 'avg    ')):
        dex.append(lab + "".join(E(v, 10, 3) + " " for v in idx[key]) + "\n")
    idx['rms'] = [f(math.sqrt(v)) for v in idx['rms']]
    dex.append("rms    " + "".join(E(v, 10, 3) + " " for v in idx['rms']) + "\n")
    dex.append("end    " + "".join(E(v, 10, 3) + " " for v in idx['end']) + "\n")
    value = f(value + inc); run += 1
    if sens_slot: p[sens_slot] = value
    if run > runs: break
open(sys.argv[2], 'w').write("".join(out)); open(sys.argv[3], 'w').write("".join(dex))
