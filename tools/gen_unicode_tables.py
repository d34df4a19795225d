import unicodedata as u
PWS = {0x9,0xa,0xb,0xc,0xd,0x20,0x85,0x200e,0x200f,0x2028,0x2029}
# Pattern_Syntax (UAX 31) ranges
PS = [(0x21,0x2f),(0x3a,0x40),(0x5b,0x5e),(0x60,0x60),(0x7b,0x7e),(0xa1,0xa7),(0xa9,0xa9),(0xab,0xac),(0xae,0xae),(0xb0,0xb1),(0xb6,0xb6),(0xbb,0xbb),(0xbf,0xbf),(0xd7,0xd7),(0xf7,0xf7),(0x2010,0x2027),(0x2030,0x203e),(0x2041,0x2053),(0x2055,0x205e),(0x2190,0x245f),(0x2500,0x2775),(0x2794,0x2bff),(0x2e00,0x2e7f),(0x3001,0x3003),(0x3008,0x3020),(0x3030,0x3030),(0xfd3e,0xfd3f),(0xfe45,0xfe46)]
def ps(c): return any(a<=c<=b for a,b in PS)
OIS = {0x1885,0x1886,0x2118,0x212e,0x309b,0x309c}
OIC = {0xb7,0x387,0x19da,0x200c,0x200d,0x30fb,0xff65} | set(range(0x1369,0x1372))
def id_start(c):
    if ps(c) or c in PWS: return False
    return u.category(chr(c)) in ('Lu','Ll','Lt','Lm','Lo','Nl') or c in OIS
def id_cont(c):
    if ps(c) or c in PWS: return False
    return id_start(c) or u.category(chr(c)) in ('Mn','Mc','Nd','Pc') or c in OIC
def xid_start(c):
    if not id_start(c): return False
    n = u.normalize('NFKC', chr(c))
    return id_start(ord(n[0])) and all(id_cont(ord(x)) for x in n[1:])
def xid_cont(c):
    if not id_cont(c): return False
    n = u.normalize('NFKC', chr(c))
    return all(id_cont(ord(x)) for x in n)
def ranges(f):
    out=[]; lo=None
    for c in range(0x80, 0x110000):
        if 0xd800<=c<=0xdfff: ok=False
        else: ok=f(c) and c not in (0x200c,0x200d)
        if ok and lo is None: lo=c
        if not ok and lo is not None: out.append((lo,c-1)); lo=None
    if lo is not None: out.append((lo,0x10ffff))
    return out
s=ranges(xid_start); k=ranges(xid_cont)
def emit(name, rs):
    lines=[]; cur=''
    for a,b in rs:
        item='{0x%X, 0x%X},' % (a,b)
        if len(cur)+len(item)+1>100: lines.append(cur); cur=''
        cur += (' ' if cur else '') + item
    lines.append(cur)
    return 'constexpr CodeRange %s[] = {\n' % name + '\n'.join('    '+l for l in lines) + '\n};\n'
print('// Non-ASCII XID_Start and XID_Continue (UAX #31, Unicode %s), generated from the Unicode character database.' % u.unidata_version)
print(emit('kXidStart', s)); print(emit('kXidContinue', k))
import sys; print(len(s), len(k), file=sys.stderr)
