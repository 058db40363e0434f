#!/usr/bin/env python3
"""Reference values of the indicators, written from the formulas, not from the C++ code.

Single precision: every value stored into a series element or a single variable is rounded to
float32 (f32 below); the arithmetic of one formula runs in Python floats (double) in between; a
running sum is a single variable, rounded after every addition.

Run:  python3 tech_reference.py > TechReference.inc
"""
import math
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


# --- a deterministic 40-bar series -------------------------------------------------------------
def make_series(n=40):
    seed = 12345
    def rnd():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2**31
        return seed / 2**31
    o, h, l, c, v, a = [], [], [], [], [], []
    close = 10.00
    for i in range(n):
        if i in (17, 18):                      # two flat bars: every price equal
            op = hi = lo = cl = round(close, 2)
        else:
            op = round(close + (rnd() - 0.5) * 0.4, 2)
            cl = round(op + (rnd() - 0.48) * 0.8, 2)
            if i == 25:
                cl = round(c[-1], 2)          # unchanged close
            hi = round(max(op, cl) + rnd() * 0.3, 2)
            lo = round(min(op, cl) - rnd() * 0.3, 2)
        vol = round(100000 + rnd() * 900000)
        o.append(f32(op)); h.append(f32(hi)); l.append(f32(lo)); c.append(f32(cl))
        v.append(f32(vol)); a.append(f32(vol * cl))
        close = cl
    return o, h, l, c, v, a


# --- the two averages and the range functions ---------------------------------------------------
def sma_into(values, out, n, s, last):
    if s + n > last or not values or not out or n < 1:
        return []
    acc = 0.0
    for k in range(s, s + n):
        acc = f32(acc + values[k])
    out[s + n - 1] = acc
    for j in range(s + n, last + 1):
        out[j] = f32(values[j] - values[j - n] + out[j - 1])
    for i in range(s + n - 1, last + 1):
        out[i] = f32(out[i] / n)
    return out


def ema_into(values, out, n, s, last):
    if last <= s + n or len(values) < last or len(out) < last or n <= 2:
        return []
    k = f32(2 / (n + 1))
    out[0] = values[0]
    for i in range(1, len(values)):
        out[i] = f32((values[i] - out[i - 1]) * k + out[i - 1])
    return out


def SMA(x, p, N):
    return sma_into(x, [0.0] * N, p, 0, N - 1)


def EMA(x, p, N):
    return ema_into(x, [0.0] * N, p, 0, N - 1)


def range_max(x, lo, hi, m):
    if len(x) - 1 < lo:
        return m
    for i in range(max(lo, 0), min(hi, len(x) - 1) + 1):
        if x[i] > m:
            m = x[i]
    return m


def range_min(x, lo, hi, m):
    if len(x) - 1 < lo:
        return m
    for i in range(max(lo, 0), min(hi, len(x) - 1) + 1):
        if x[i] < m:
            m = x[i]
    return m


def fsum(x, lo, hi):
    acc = 0.0
    for k in range(lo, hi + 1):
        acc = f32(acc + x[k])
    return acc


# --- the indicators -------------------------------------------------------------------------------
def expma(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    return [EMA(c, p[0], N), EMA(c, p[1], N), o, h, l, c]


def macd(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    if N - 1 < p[1] + p[2] or N - 1 < p[0]:
        return None
    def avg(q):
        s = [0.0] * N
        s[q - 1] = f32(fsum(c, 0, q - 1) / q)
        A, B = f32(2 / (q + 1)), f32((q - 1) / (q + 1))
        for k in range(q, N):
            s[k] = f32(A * c[k] + B * s[k - 1])
        return s
    S0, G = avg(p[0]), avg(p[1])
    dif = [f32(S0[k] - G[k]) for k in range(N)]
    dea = sma_into(dif, [0.0] * N, p[2], p[2] - 1, N - 1)
    if not dea:
        return None
    return [dif, dea, [f32(dif[k] - dea[k]) for k in range(N)]]


def mtm(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < p[0] or N - 1 < p[1]:
        return None
    m = [0.0] * N
    for i in range(p[0], N):
        m[i] = f32(c[i] - c[i - p[0]])
    return [sma_into(m, [0.0] * N, p[1], p[0], N - 1)]


def roc(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < p[0] or N - 1 < p[1]:
        return None
    r = [0.0] * N
    for i in range(p[0], N):
        base = c[i - p[0]]
        r[i] = f32((c[i] - base) * 100 / base) if base != 0 else r[i - 1]
    return [r, SMA(r, p[1], N)]


def bias(S, p):
    c = S[3]
    N = len(c)
    lines = []
    for q in p:
        if N - 1 < q:
            lines.append([])
            continue
        b = [0.0] * N
        for i in range(q - 1, N):
            m = f32(fsum(c, i - q + 1, i) / q)
            b[i] = f32((c[i] - m) * 100 / c[i]) if c[i] != 0 else b[i - 1]
        lines.append(b)
    return lines


def b3612(S, p):
    c = S[3]
    N = len(c)
    if N < 13:
        return None
    m3, m6, m12 = SMA(c, 3, N), SMA(c, 6, N), SMA(c, 12, N)
    b36, b612 = [0.0] * N, [0.0] * N
    for i in range(1, N):
        b36[i] = f32(m3[i] - m6[i])
        b612[i] = f32(m6[i] - m12[i])
    return [b36, b612]


def osc(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < max(p):
        return None
    m = SMA(c, p[0], N)
    x = [0.0] * N
    for i in range(p[0] - 1, N):
        x[i] = f32((c[i] - m[i]) * 100)
    return [x, SMA(x, p[1], N)]


def dma(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < max(p):
        return None
    A, B = SMA(c, p[0], N), SMA(c, p[1], N)
    ddd = [0.0] * N
    for i in range(p[0] - 1, N):
        ddd[i] = f32(A[i] - B[i])
    return [ddd, SMA(ddd, p[0], N)]


def trix(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < min(p):
        return None
    e1 = EMA(c, p[0], N)
    e2 = EMA(e1, p[0], N)
    t = EMA(e2, p[0], N)
    return [t, EMA(t, p[1], N)]


def boll(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n or n == 0:
        return None
    mid = SMA(c, n, N)
    up, lo = [0.0] * N, [0.0] * N
    width = f32(1.805)
    for i in range(2 * n - 1, N):
        s = 0.0
        for k in range(i - n + 1, i + 1):
            s = f32(s + (c[k] - mid[i]) ** 2)
        d = f32(math.sqrt(s / n) * width)
        up[i] = f32(mid[i] + d)
        lo[i] = f32(mid[i] - d)
    return [mid, up, lo, o, h, l, c]


def trend(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < min(p) or n == 0:
        return None
    m1, m2 = f32(p[1] / 100), f32(p[2] / 100)
    mid, up, lo = [0.0] * N, [0.0] * N, [0.0] * N
    for i in range(n - 1, N):
        m = f32(fsum(c, i - n + 1, i) / n)
        mid[i], up[i], lo[i] = m, f32(m * (1 + m1)), f32(m * (1 - m2))
    return [mid, up, lo, o, h, l, c]


def twr(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < p[0]:
        return None
    U, M, W = [0.0] * N, [0.0] * N, [0.0] * N
    U[0] = M[0] = W[0] = c[0]
    up = True
    for i in range(1, N):
        x, x1 = c[i], c[i - 1]
        if x >= x1:
            U[i] = x
            if up:
                M[i] = W[i] = x1
            else:
                W[i] = W[i - 1]
                if M[i - 1] >= x:
                    M[i] = x
                else:
                    M[i] = M[i - 1]
                    up = True
        else:
            W[i] = x
            if up:
                U[i] = U[i - 1]
                if M[i - 1] > x:
                    M[i] = M[i - 1]
                    up = False
                else:
                    M[i] = x
            else:
                U[i] = M[i] = x1
    return [SMA(c, p[0], N), U, M, W]


def sar(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    s = [0.0] * N
    hh0 = range_max(h, 1, n - 2, h[0])
    ll0 = range_min(l, 1, n - 2, l[0])
    if c[n - 1] >= c[n]:
        s[n - 2], d = ll0, 1
    else:
        s[n - 2], d = hh0, -1
    af = 0.0
    for i in range(n - 1, N):
        w0 = i - n + 1
        fired = False
        if d == 1 and h[i] < s[i - 1]:
            s[i], af, d, fired = range_max(h, w0, i, h[w0]), 0.0, -1, True
        if d == -1 and l[i] > s[i - 1]:
            s[i], af, d, fired = range_min(l, w0, i, l[w0]), 0.0, 1, True
        if not fired:
            hh, ll = range_max(h, w0, i, h[w0]), range_min(l, w0, i, l[w0])
            if d == 1:
                if h[i] > h[i - 1] and af < 0.2:
                    af = f32(af + 0.02)
                if af == 0:
                    af = f32(0.02)
                s[i] = f32(s[i - 1] + af * (hh - s[i - 1]))
            else:
                if l[i] < l[i - 1] and af < 0.2:
                    af = f32(af + 0.02)
                if af == 0:
                    af = f32(0.02)
                s[i] = f32(s[i - 1] + af * (ll - s[i - 1]))
    return [s, o, h, l, c]


def cci(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n or n == 0:
        return None
    t = [f32((o[k] + c[k] + h[k] + l[k]) / 4) for k in range(N)]
    r = [0.0] * N
    for i in range(n - 1, N):
        ma = f32(fsum(t, i - n + 1, i) / n)
        dev = 0.0
        for k in range(i - n + 1, i + 1):
            dev = f32(dev + abs(t[k] - ma))
        md = f32(dev / n)
        r[i] = f32((t[i] - ma) * 1000 / (n * md)) if md != 0 else r[i - 1]
    return [r]


def dmi(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    pdi, mdi, adx, adxr = [0.0] * N, [0.0] * N, [0.0] * N, [0.0] * N
    for i in range(n, N):
        st = sp = sm = 0.0
        for k in range(i - n + 1, i + 1):
            tr = f32(max(max(abs(c[k] - l[k]), abs(h[k] - c[k])), abs(l[k] - c[k - 1])))
            st = f32(st + tr)
            if h[k] > h[k - 1]:
                sp = f32(sp + (h[k] - h[k - 1]))
            if l[k - 1] > l[k]:
                sm = f32(sm + (l[k - 1] - l[k]))
        if st != 0:
            pdi[i] = f32(100 * sp / st)
            mdi[i] = f32(100 * sm / st)
    def dx(j):
        s = pdi[j] + mdi[j]
        return f32(abs((pdi[j] - mdi[j]) * 100) / abs(s)) if s != 0 else 0.0
    if 2 * n <= N - 1:
        seed = 0.0
        for j in range(n + 1, 2 * n + 1):
            seed = f32(seed + dx(j))
        adx[2 * n] = f32(seed / n)
        for j in range(2 * n + 1, N):
            adx[j] = f32(((n - 1) * adx[j - 1] + dx(j)) / n)
        for k in range(3 * n + 1, N):
            adxr[k] = f32((adx[k] + adx[k - n]) / 2)
    return [pdi, mdi, adx, adxr]


def asi(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    r, fb = 0.0, 100.0
    out = [0.0] * N
    for i in range(1, N):
        A = f32(abs(h[i] - c[i - 1])); B = f32(abs(l[i] - c[i - 1]))
        C = f32(abs(h[i] - l[i])); D = f32(abs(c[i - 1] - o[i - 1]))
        if A >= B and A >= C:
            r = f32(A + B / 2 + D / 4)
        elif B > A and B >= C:
            r = f32(B + A / 2 + D / 4)
        elif C > A and C > B:
            r = f32(C + D / 4)
        K = A if A >= B else B
        if r == 0:
            r = fb
        else:
            fb = r
        X = f32(c[i] * 3 / 2 - o[i] / 2 - o[i - 1] / 4 - c[i - 1] * 3 / 4)
        si = round(50 * X / r * K / 3 * 100)          # Python rounds halves to even
        out[i] = f32(out[i - 1] + si)
    return [out]


def rsv_line(S, n):
    o, h, l, c, v, a = S
    N = len(c)
    rsv = [0.0] * N
    for i in range(n - 1, N):
        hh = range_max(h, i - n + 1, i, 0.0)
        ll = range_min(l, i - n + 1, i, 1000000.0)
        rsv[i] = f32((c[i] - ll) / (hh - ll) * 100) if hh != ll else rsv[i - 1]
    return rsv


def clamp(x):
    return 100.0 if x > 100 else (0.0 if x < 0 else x)


def kdj(S, p):
    c = S[3]
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    rsv = rsv_line(S, n)
    K, D, J = [0.0] * N, [0.0] * N, [0.0] * N
    for j in range(n - 1):
        K[j] = D[j] = J[j] = 50.0
    for i in range(n - 1, N):
        K[i] = clamp(f32(rsv[i] / 3 + K[i - 1] * 2 / 3))
        D[i] = clamp(f32(K[i] / 3 + D[i - 1] * 2 / 3))
        J[i] = clamp(f32(3 * K[i] - 2 * D[i]))
    return [K, D, J]


def slowkd(S, p):
    c = S[3]
    N = len(c)
    if N - 1 < max(p):
        return None
    fast = SMA(rsv_line(S, p[0]), p[1], N)
    k = SMA(fast, p[2], N)
    return [k, SMA(k, p[3], N)]


def rsi(S, p):
    c = S[3]
    N = len(c)
    lines = []
    for q in p:
        if N - 1 < q:
            lines.append([])
            continue
        r = [0.0] * N
        up = dn = 0.0
        for k in range(1, q + 1):
            if c[k] - c[k - 1] > 0:
                up = f32(up + (c[k] - c[k - 1]))
            if c[k - 1] - c[k] > 0:
                dn = f32(dn + (c[k - 1] - c[k]))
        au, ad = f32(up / q), f32(dn / q)
        r[q] = f32(100 * up / (up + dn)) if au + ad != 0 else 0.0
        for i in range(q + 1, N):
            g = f32(c[i] - c[i - 1]) if c[i] - c[i - 1] > 0 else 0.0
            dl = f32(c[i - 1] - c[i]) if c[i - 1] - c[i] > 0 else 0.0
            au = f32(((q - 1) * au + g) / q)
            ad = f32(((q - 1) * ad + dl) / q)
            r[i] = f32(au / (au + ad) * 100) if au + ad != 0 else 0.0
        lines.append(r)
    return lines


def wr(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    w = [0.0] * N
    for i in range(n - 1, N):
        hh = range_max(h, i - n + 1, i, h[i - n + 1])
        ll = range_min(l, i - n + 1, i, l[i - n + 1])
        if hh - ll != 0:
            w[i] = f32((hh - c[i]) * 100 / (hh - ll))
    return [w]


def psy(S, p):
    c = S[3]
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    count = sum(1 for k in range(1, n + 1) if c[k] > c[k - 1])
    out = [0.0] * N
    for i in range(n + 1, N):
        count += (1 if c[i] > c[i - 1] else 0) - (1 if c[i - n] > c[i - n - 1] else 0)
        out[i] = f32(count * 100 / n)
    return [out]


def brar(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    U, D, E, F = [0.0] * N, [0.0] * N, [0.0] * N, [0.0] * N
    for i in range(1, N):
        U[i] = f32(h[i] - c[i - 1]) if h[i] > c[i] else 0.0
        D[i] = f32(c[i - 1] - l[i]) if c[i] > l[i] else 0.0
        E[i] = f32(h[i] - o[i])
        F[i] = f32(o[i] - l[i])
    br, ar = [0.0] * N, [0.0] * N
    for k in range(n, N):
        su, sd = fsum(U, k - n + 1, k), fsum(D, k - n + 1, k)
        br[k] = f32(su / sd * 2 * 100) if sd != 0 else br[k - 1]
        se, sf = fsum(E, k - n + 1, k), fsum(F, k - n + 1, k)
        ar[k] = f32(se / sf * 2 * 100) if sf != 0 else ar[k - 1]
    return [br, ar]


def cr(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    up, dn = [0.0] * N, [0.0] * N
    for i in range(1, N):
        m = f32((h[i - 1] + l[i - 1]) / 2)
        up[i] = f32(h[i] - m) if h[i] - m > 0 else 0.0
        dn[i] = f32(m - l[i]) if m - l[i] > 0 else 0.0
    r = [0.0] * N
    for j in range(n, N):
        su, sd = fsum(up, j - n + 1, j), fsum(dn, j - n + 1, j)
        r[j] = f32(su / sd * 100) if sd != 0 else r[j - 1]
    return [r] + [SMA(r, q, N) for q in p[1:5]]


def vr(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < min(p):
        return None
    r = [0.0] * N
    for i in range(n, N):
        uv = ev = dv = 0.0
        for j in range(i - n + 1, i + 1):
            if c[j] > c[j - 1]:
                uv = f32(uv + a[j] / 10000)
            elif c[j] == c[j - 1]:
                ev = f32(ev + a[j] / 10000)
            else:
                dv = f32(dv + a[j] / 10000)
        r[i] = f32((ev / 2 + uv) * 100 / (dv + ev / 2)) if (dv + ev) / 2 != 0 else r[i - 1]
    return [r, SMA(r, p[1], N)]


def obv(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    out = [0.0] * N
    for i in range(1, N):
        if c[i] > c[i - 1]:
            out[i] = f32(out[i - 1] + a[i] / 10000)
        elif c[i] < c[i - 1]:
            out[i] = f32(out[i - 1] - a[i] / 10000)
        else:
            out[i] = out[i - 1]
    return [out]


def emv(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    if N - 1 < p[0] or N - 1 < p[1]:
        return None
    e = [0.0] * N
    for i in range(1, N):
        if v[i] != 0:
            e[i] = f32(((h[i] + l[i]) - (h[i - 1] + l[i - 1])) * 10000000 * (h[i] - l[i]) / 2 / v[i])
    m = SMA(e, p[0], N)
    return [m, SMA(m, p[1], N)]


def tapi(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    if N - 1 < p[0]:
        return None
    t = [0.0] * N
    for i in range(N):
        if c[i] != 0:
            t[i] = f32(a[i] * 100 / c[i])
        if t[i] < 10:
            t[i] = f32(t[i] * 100)
    return [t, SMA(t, p[0], N)]


def wvad(S, p):
    o, h, l, c, v, a = S
    N, n = len(c), p[0]
    if N - 1 < n:
        return None
    w = [f32((c[i] - o[i]) * (a[i] / 1000) / (h[i] - l[i])) if h[i] != l[i] else 0.0 for i in range(N)]
    out = [0.0] * N
    for i in range(n - 1, N):
        out[i] = f32(fsum(w, i - n + 1, i) * 100)
    return [out]


def chaikin(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    if N - 1 < p[0] or N - 1 < p[1]:
        return None
    ad = [0.0] * N
    for i in range(N):
        prev = ad[i - 1] if i > 0 else 0.0
        if h[i] != l[i]:
            ad[i] = f32(prev + (h[i] + l[i] - 2 * c[i]) * (v[i] / 100) / (l[i] - h[i]))
        else:
            ad[i] = prev
    e0, e1 = EMA(ad, p[0], N), EMA(ad, p[1], N)
    if not e0 or not e1:
        return None
    return [[f32(e0[k] - e1[k]) for k in range(N)]]


def mass(S, p):
    o, h, l, c, v, a = S
    N = len(c)
    if N - 1 < max(p):
        return None
    R = [f32(h[i] - l[i]) for i in range(N)]
    E = EMA(R, p[0], N)
    if not E:
        return None
    ratio = [f32(R[i] / E[i]) if E[i] != 0 else 0.0 for i in range(N)]
    m = [0.0] * N
    q = p[1]
    m[q - 1] = fsum(ratio, 0, q - 1)
    for i in range(q, N):
        m[i] = f32(m[i - 1] + ratio[i] - ratio[i - q])
    return [m]


CASES = [
    ("EXPMA", [5, 10], expma), ("EXPMA", [2, 4], expma),
    ("MACD", [4, 8, 3], macd), ("MACD", [12, 26, 9], macd),
    ("MTM", [3, 4], mtm), ("ROC", [3, 4], roc), ("CCI", [5], cci),
    ("BIAS", [3, 6, 12], bias), ("B3612", [], b3612), ("OSC", [5, 3], osc),
    ("DMI", [4], dmi), ("DMI", [14], dmi), ("DMA", [4, 8], dma), ("ASI", [], asi),
    ("TRIX", [3, 4], trix), ("TWR", [5], twr), ("SAR", [4], sar), ("SAR", [10], sar),
    ("BOLL", [5], boll), ("BOLL", [20], boll), ("TREND", [5, 6, 4], trend),
    ("KDJ", [9], kdj), ("KDJ", [2], kdj),              # KDJ(2) meets the flat window of bars 17-18
    ("SLOWKD", [9, 3, 3, 3], slowkd), ("SLOWKD", [5, 3, 4, 2], slowkd),
    ("RSI", [6, 12], rsi), ("RSI", [3, 40], rsi),      # RSI(40) does not fit: that line is empty
    ("WR", [10], wr), ("WR", [2], wr),                 # WR(2) stays 0 over the flat window
    ("PSY", [12], psy), ("PSY", [3], psy),
    ("BRAR", [26], brar), ("BRAR", [4], brar),
    ("CR", [26, 10, 20, 40, 62], cr), ("CR", [5, 3, 5, 10, 20], cr),
    ("VR", [26, 6], vr), ("VR", [5, 3], vr), ("OBV", [], obv),
    ("EMV", [14, 9], emv), ("EMV", [5, 3], emv), ("TAPI", [6], tapi),
    ("WVAD", [24], wvad), ("WVAD", [5], wvad),
    ("CHAIKIN", [3, 10], chaikin), ("CHAIKIN", [4, 8], chaikin),
    ("MASS", [9, 25], mass), ("MASS", [5, 8], mass),
]


def literal(x):
    text = "%.9g" % x
    if not any(ch in text for ch in ".en"):
        text += ".0"
    return text + "f"


def line_text(line):
    return "{" + ", ".join(literal(x) for x in line) + "}"


def main():
    S = make_series()
    print("// Generated by tech_reference.py from the formulas of each indicator; do not edit by hand.")
    names = ["Open", "High", "Low", "Close", "Volume", "Amount"]
    for name, series in zip(names, S):
        print("const std::vector<float> kRef%s = %s;" % (name, line_text(series)))
    print("const std::vector<ReferenceCase> kReferenceCases = {")
    for name, params, fn in CASES:
        lines = fn(S, params) or []
        print('    {"%s", {%s}, {' % (name, ", ".join(str(x) for x in params)))
        for line in lines:
            print("        %s," % line_text(line))
        print("    }},")
    print("};")


if __name__ == "__main__":
    main()
