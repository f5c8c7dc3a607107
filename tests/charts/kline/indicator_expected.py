#!/usr/bin/env python3
"""Expected indicator values, computed from the formula definitions by brute
force (every window re-scanned, deviations by two passes), independently of
the engine's rolling implementation.

Writes IndicatorExpected.h beside this script:
    python3 tests/charts/kline/indicator_expected.py

Validity rules (the engine's documented rules, restated here):
  - MA: window full and every input of the window valid; AVEDEV likewise.
  - SUM, COUNT, HHV, LLV, STD: every input of the (partial) window valid.
  - SMA, EMA: the current input's flag. REF: the flag of the referred value.
  - element-wise: all operands valid, plus the stated "no value" conditions.
"""
import math, os

# --- the fixed bar series (same generator as IndicatorTest.cpp) --------------
def bars(n, shift=0):
    out = []
    for i in range(n):
        j = i + shift
        if i < 3 and shift == 0:
            o = h = l = c = 20.0
            v = 1000
        else:
            c = 20 + ((j * 7 + 3) % 17) / 4 + (j % 5) / 8 + j / 64
            o = c + (((j * 5) % 9) - 4) / 8
            h = max(o, c) + ((j * 3) % 5) / 8
            l = min(o, c) - ((j * 11) % 7) / 16
            v = 1000 + (j * 7919) % 5003
        out.append(dict(t=45000 + i, o=o, h=h, l=l, c=c, v=float(v)))
    return out

def trend_bars(n):
    """A slow rise with long upper shadows, a sharp rise closing at the highs
    (bars 300-329), then the slow rise again; volume spikes every 50 bars and
    dry-ups 25 bars later. Triggers the signal lines of the long indicators."""
    out, c = [], 10.0
    for i in range(n):
        if 300 <= i < 330:
            c += 1 / 4
            o = c - 1 / 8; h = c; l = o - 1 / 16
        else:
            c += 1 / 256 if i > 0 else 0
            o = c - 1 / 64; h = c + 16; l = c - 1 / 32
        v = 10000 if i % 50 == 0 and i > 0 else 500 if i % 50 == 25 else 1000 + (i * 37) % 100
        out.append(dict(t=45000 + i, o=o, h=h, l=l, c=c, v=float(v)))
    return out

def zero(d): return abs(d) <= 1e-9

class S:
    def __init__(self, v, ok=None):
        self.v = list(v)
        self.ok = list(ok) if ok is not None else [True] * len(v)

def win(i, n):
    return range(0, i + 1) if n < 1 else range(max(0, i - n + 1), i + 1)

def MA(x, n):
    N = len(x.v)
    if n < 1: return S([0.0] * N, [False] * N)
    v, ok = [], []
    for i in range(N):
        w = list(win(i, n))
        v.append(sum(x.v[j] for j in w) / len(w))
        ok.append(i >= n - 1 and all(x.ok[j] for j in w))
    return S(v, ok)

def SMA(x, n, m):
    v = []
    for i, xi in enumerate(x.v):
        v.append(xi if i == 0 else (m * xi + (n - m) * v[-1]) / n)
    return S(v, x.ok)

def EMA(x, n):
    v, y = [], x.v[0]
    for xi in x.v:
        y = (2 * xi + (n - 1) * y) / (n + 1)
        v.append(y)
    return S(v, x.ok)

def window_fn(x, n, f):
    v = [f([x.v[j] for j in win(i, n)]) for i in range(len(x.v))]
    ok = [all(x.ok[j] for j in win(i, n)) for i in range(len(x.v))]
    return S(v, ok)

def SUM(x, n): return window_fn(x, n, sum)
def COUNT(x, n): return window_fn(x, n, lambda w: float(sum(1 for a in w if a != 0)))
def HHV(x, n): return window_fn(x, n, max)
def LLV(x, n): return window_fn(x, n, min)

def REF(x, n):
    idx = [0 if i < n else i - n for i in range(len(x.v))]
    return S([x.v[j] for j in idx], [x.ok[j] for j in idx])

def STD(x, n):
    def sd(w):
        if len(w) < 2: return 0.0
        m = sum(w) / len(w)
        return math.sqrt(sum((a - m) ** 2 for a in w) / (len(w) - 1))
    return window_fn(x, n, sd)

def AVEDEV(x, n):
    v, ok = [], []
    for i in range(len(x.v)):
        if i < n - 1:
            v.append(0.0); ok.append(False); continue
        w = [x.v[j] for j in range(i - n + 1, i + 1)]
        m = sum(w) / n
        v.append(sum(abs(a - m) for a in w) / n)
        ok.append(all(x.ok[j] for j in range(i - n + 1, i + 1)))
    return S(v, ok)

def SIGNAL(buy, sell):
    v = []
    for i in range(len(buy.v)):
        b = buy.v[i] != 0 and (i == 0 or buy.v[i - 1] == 0)
        s = sell.v[i] != 0 and (i == 0 or sell.v[i - 1] == 0)
        v.append(1.0 if b else 2.0 if s else 0.0)
    return S(v)

def ew(f, *xs):
    """Element-wise: f returns a value or None (no value)."""
    v, ok = [], []
    for i in range(len(xs[0].v)):
        r = f(*[x.v[i] for x in xs])
        good = all(x.ok[i] for x in xs) and r is not None
        v.append(r if r is not None else 0.0)
        ok.append(good)
    return S(v, ok)

def fields(b):
    return [S([x[k] for x in b]) for k in 'ohlcv']

def rsv(C, H, L, n):
    hh, ll = HHV(H, n), LLV(L, n)
    return ew(lambda c, h, l: None if zero(h - l) else (c - l) / (h - l) * 100, C, hh, ll)

# --- indicators ---------------------------------------------------------------
def ind(name, b, P, b2=None):
    O, H, L, C, V = fields(b)
    LC = REF(C, 1)
    if name == 'MA': return [MA(C, p) for p in P[:6]]
    if name == 'VOL': return [V] + [MA(V, p) for p in P[:3]]
    if name == 'MACD':
        dif = ew(lambda a, b_: a - b_, EMA(C, P[0]), EMA(C, P[1]))
        dea = EMA(dif, P[2])
        return [dif, dea, ew(lambda a, b_: (a - b_) * 2, dif, dea)]
    if name in ('KDJ', 'KD'):
        K = SMA(rsv(C, H, L, P[0]), P[1], 1)
        D = SMA(K, P[2], 1)
        return [K, D, ew(lambda k, d: 3 * k - 2 * d, K, D)] if name == 'KDJ' else [K, D]
    if name == 'RSI':
        up = ew(lambda c, lc: max(c - lc, 0.0), C, LC)
        ab = ew(lambda c, lc: abs(c - lc), C, LC)
        return [ew(lambda a, d: None if zero(d) else a / d * 100, SMA(up, n, 1), SMA(ab, n, 1)) for n in P[:3]]
    if name == 'BOLL':
        mid, sd = MA(C, P[0]), STD(C, P[0])
        return [mid, ew(lambda m, s: m + P[1] * s, mid, sd), ew(lambda m, s: m - P[1] * s, mid, sd)]
    if name == 'W&R':
        return [ew(lambda h, l, c: None if zero(h - l) else (h - c) * 100 / (h - l), HHV(H, n), LLV(L, n), C)
                for n in P[:2]]
    if name == 'OBV':
        x = ew(lambda c, lc, v: (v if c > lc else -v) if c != lc else 0.0, C, LC, V)
        obv = SUM(x, 0)
        return [obv, MA(obv, P[0])]
    if name == 'BIAS':
        return [ew(lambda c, m: None if zero(m) else (c - m) / m * 100, C, MA(C, n)) for n in P[:3]]
    if name == 'BRAR':
        n = P[0]
        div = lambda a, d: None if zero(d) else a / d * 100
        ar = ew(div, SUM(ew(lambda h, o: h - o, H, O), n), SUM(ew(lambda o, l: o - l, O, L), n))
        rc = REF(C, n)
        br = ew(div, SUM(ew(lambda h, r: max(0.0, h - r), H, rc), n), SUM(ew(lambda r, l: max(0.0, r - l), rc, L), n))
        return [ar, br]
    if name == 'CCI':
        typ = ew(lambda h, l, c: (h + l + c) / 3, H, L, C)
        return [ew(lambda t, m, a: None if zero(a) else (t - m) / (0.015 * a), typ, MA(typ, P[0]), AVEDEV(typ, P[0]))]
    if name == 'DMI':
        n, m = P[0], P[1]
        tr = SUM(ew(lambda h, l, lc: max(h - l, abs(h - lc), abs(l - lc)), H, L, LC), n)
        RH, RL = REF(H, 1), REF(L, 1)
        dmp = SUM(ew(lambda h, rh, rl, l: (h - rh) if (h - rh) > 0 and (h - rh) > (rl - l) else 0.0, H, RH, RL, L), n)
        dmm = SUM(ew(lambda h, rh, rl, l: (rl - l) if (rl - l) > 0 and (rl - l) > (h - rh) else 0.0, H, RH, RL, L), n)
        pdi = ew(lambda a, t: 0.0 if zero(t) else a * 100 / t, dmp, tr)
        mdi = ew(lambda a, t: 0.0 if zero(t) else a * 100 / t, dmm, tr)
        adx = MA(ew(lambda md, pd: 0.0 if zero(md + pd) else abs(md - pd) / (md + pd) * 100, mdi, pdi), m)
        adxr = ew(lambda a, r: (a + r) / 2, adx, REF(adx, m))
        return [ew(lambda x, t: x if not zero(t) else None, s, tr) for s in (pdi, mdi, adx, adxr)]
    if name == 'CR':
        mid = REF(ew(lambda h, l: (h + l) / 2, H, L), 1)
        a = SUM(ew(lambda h, md: max(0.0, h - md), H, mid), P[0])
        d = SUM(ew(lambda md, l: max(0.0, md - l), mid, L), P[0])
        cr = ew(lambda x, y: 0.0 if zero(y) else x / y * 100, a, d)
        lines = [cr] + [REF(MA(cr, n), int(math.floor(n / 2.5 + 1))) for n in P[1:5]]
        return [ew(lambda x, y: x if not zero(y) else None, s, d) for s in lines]
    if name == 'PSY':
        psy = ew(lambda k: k / P[0] * 100, COUNT(ew(lambda c, lc: 1.0 if c > lc else 0.0, C, LC), P[0]))
        return [psy, MA(psy, P[1])]
    if name == 'BBI':
        return [ew(lambda a, b_, c, d: (a + b_ + c + d) / 4, *[MA(C, n) for n in P[:4]])]
    if name == 'DMA':
        dif = ew(lambda a, b_: a - b_, MA(C, P[0]), MA(C, P[1]))
        return [dif, MA(dif, P[2])]
    if name == 'TRIX':
        tr = EMA(EMA(EMA(C, P[0]), P[0]), P[0])
        trix = ew(lambda t, r: None if zero(r) else (t - r) / r * 100, tr, REF(tr, 1))
        return [trix, MA(trix, P[1])]
    if name == '牛股侦探':
        l1 = ew(lambda e: (e - 50) * 2, EMA(rsv(C, H, L, 8), 3))
        ma = MA(C, 250); pv = REF(ma, 1)
        l2 = S([-70.0 if a >= p else -93.0 for a, p in zip(ma.v, pv.v)])
        l3 = S([93.0 if a > p else 70.0 for a, p in zip(ma.v, pv.v)])
        lo = S(l1.v, [l1.ok[i] and l1.v[i] < l2.v[i] for i in range(len(b))])
        hi = S(l1.v, [l1.ok[i] and l1.v[i] > l3.v[i] for i in range(len(b))])
        return [l1, l2, l3, l1, lo, hi]
    if name == '金钱线':
        W = ew(lambda c, l, h, o: (3 * c + l + h + o) / 6, C, L, H, O)
        M = ew(lambda *r: sum((8 - k) * r[k] for k in range(8)) / 36, *[REF(W, k) for k in range(8)])
        avg3 = lambda a, b_, c: ew(lambda x, y, z: (x + y + z) / 3, a, b_, c)
        AH = avg3(HHV(M, 5), HHV(M, 10), HHV(M, 20)); AL = avg3(LLV(M, 5), LLV(M, 10), LLV(M, 20))
        UB = avg3(HHV(AH, 5), HHV(AH, 10), HHV(AH, 20)); LB = avg3(LLV(AL, 5), LLV(AL, 10), LLV(AL, 20))
        Sx = avg3(LLV(M, 2), LLV(M, 4), LLV(M, 6))
        # M equals S exactly where it is the lowest of its last six values.
        eq = S([1.0 if M.v[i] <= min(M.v[max(0, i - 5):i + 1]) else 0.0 for i in range(len(b))])
        gt = S([1.0 - e for e in eq.v])
        return [UB, LB, M, Sx, S(Sx.v, [e != 0 for e in eq.v]),
                ew(lambda u, l: None if zero(l) else u / l * 100 - 100, UB, LB), SIGNAL(gt, eq), SIGNAL(eq, gt)]
    if name == '翻倍起航':
        mas = [MA(C, n) for n in (20, 30, 60, 120, 250, 576)]
        la, ha = MA(L, 2500), MA(H, 2500)
        sp_v, sp_ok, sig = [], [], []
        for i in range(len(b)):
            five = [m.v[i] for m in mas[:5]]
            good = all(m.ok[i] for m in mas[:5]) and not zero(min(five))
            sp = (max(five) / min(five) - 1) * 100 if good else 0.0
            sp_v.append(sp); sp_ok.append(good)
            rng = ha.v[i] - la.v[i]
            m = [x.v[i] for x in mas]
            hit = (good and not zero(rng) and m[0] > m[1] > m[2] > m[3] and m[1] > m[4] and C.v[i] > O.v[i]
                   and C.v[i] > m[1] and (C.v[i] - la.v[i]) / rng < 0.29 and sp < 10 and m[0] > m[5])
            sig.append(1.0 if hit else 0.0)
        return mas + [S(sp_v, sp_ok), S(sig)]
    if name == '先锋量能':
        rv = REF(V, 1); l21 = REF(LLV(V, 21), 1); l100 = REF(LLV(V, 100), 1); rm = REF(MA(V, 5), 1)
        n = len(b)
        st = lambda cond, val=None: S(val if val else V.v, [cond(i) for i in range(n)])
        return [V,
                st(lambda i: V.v[i] >= 1.9 * rv.v[i] and C.v[i] > 0),
                st(lambda i: V.v[i] < l21.v[i]),
                st(lambda i: V.v[i] < l100.v[i]),
                st(lambda i: not zero(rv.v[i]) and abs(V.v[i] - rv.v[i]) / rv.v[i] <= 0.05),
                MA(V, 5), MA(V, 60), MA(V, 135),
                st(lambda i: rm.ok[i] and not zero(rm.v[i]) and V.v[i] / rm.v[i] > 3 and C.v[i] > 0,
                   [x * 2 / 3 for x in V.v])]
    if name == '飞龙在天':
        l1 = EMA(rsv(C, H, L, 34), 3)
        by_t = {x['t']: x for x in b2}
        m = [by_t.get(x['t']) for x in b]
        C2 = S([x['c'] if x else 0.0 for x in m]); H2 = S([x['h'] if x else 0.0 for x in m]); L2 = S([x['l'] if x else 0.0 for x in m])
        e2 = EMA(rsv(C2, H2, L2, 34), 3)
        l2 = S(e2.v, [e2.ok[i] and C2.v[i] != 0 and H2.v[i] != 0 and L2.v[i] != 0 for i in range(len(b))])
        return [l1, l2, S([20.0] * len(b)), S([50.0] * len(b)), S([80.0] * len(b))]
    raise KeyError(name)

DEFAULTS = {
    'MA': [5, 10, 20, 30, 60, 120], 'VOL': [5, 10, 20], 'MACD': [12, 26, 9], 'KDJ': [9, 3, 3], 'RSI': [6, 12, 24],
    'BOLL': [20, 2], 'W&R': [10, 6], 'OBV': [30], 'BIAS': [6, 12, 24], 'BRAR': [26], 'CCI': [14], 'DMI': [14, 6],
    'CR': [26, 10, 20, 40, 62], 'PSY': [12, 6], 'BBI': [3, 6, 12, 24], 'KD': [9, 3, 3], 'DMA': [10, 50, 10],
    'TRIX': [12, 9], '牛股侦探': [], '金钱线': [], '翻倍起航': [], '先锋量能': [], '飞龙在天': [],
}
SHORT = [0, 1, 2, 3, 4, 5, 8, 9, 13, 20, 25, 26, 27, 30, 45, 59]
TREND = [0, 24, 25, 26, 50, 51, 100, 249, 250, 260, 299, 300, 307, 310, 320, 329, 330, 331, 400, 650, 699]
LONG = [0, 3, 7, 33, 34, 40, 99, 100, 134, 135, 249, 250, 251, 300, 400, 575, 576, 650, 699]

def index_bars():
    # The index: its own prices, one day missing in ten, one extra day.
    b2 = [x for i, x in enumerate(bars(700, shift=5)) if i % 10 != 7]
    b2.append(dict(t=44990, o=1, h=1, l=1, c=1, v=1.0))
    return sorted(b2, key=lambda x: x['t'])

def main():
    rows = []
    series = {0: bars(60), 1: bars(700), 2: trend_bars(700)}
    for name, P in DEFAULTS.items():
        runs = [(0, SHORT)]
        if name in ('牛股侦探', '翻倍起航', '先锋量能', '飞龙在天'):
            runs = [(1, LONG)] + ([(2, TREND)] if name != '飞龙在天' else [])
        for sid, idx in runs:
            lines = ind(name, series[sid], P, index_bars() if name == '飞龙在天' else None)
            if sid == 2:
                hits = [sum(1 for k in range(len(l.v)) if l.ok[k] and l.v[k] != 0) for l in lines]
                print(name, 'valid non-zero values per line on the trend series:', hits)
            for k, s in enumerate(lines):
                for i in idx:
                    rows.append(f'    {{"{name}", {sid}, {k}, {i}, {s.v[i]!r}, {"true" if s.ok[i] else "false"}}},')
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'IndicatorExpected.h'), 'w', encoding='utf-8') as f:
        f.write('// Generated by indicator_expected.py from the formula definitions; do not edit.\n')
        f.write('#pragma once\n\nstruct IndExpected {\n    const char* name;\n    int series;                 // 0: 60 bars, 1: 700 bars, 2: 700 trend bars\n    int line;\n    int bar;\n'
                '    double value;\n    bool valid;\n};\n\n')
        f.write('inline constexpr IndExpected kIndExpected[] = {\n' + '\n'.join(rows) + '\n};\n')
    print(len(rows), 'rows')

if __name__ == '__main__':
    main()
