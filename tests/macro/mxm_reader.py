#!/usr/bin/env python3
"""An independent reader of macro files, written from the record layout alone.

  mxm_reader.py dump FILE.mxm           one JSON object: magic, count, position, records
  mxm_reader.py lines FILE.mxm          the same as lines: the header, then one record a line
                                        of key=value words (lists joined by ':' and ';')
  mxm_reader.py convert OLD.mxm NEW.mxm TIPMAP
      converts a file of the older layout (magic 0x0428, 212-byte records) into the current
      one (magic 0x0429, 208-byte records) with the kind table; TIPMAP is "tip=key,tip=key..."
      (the pen key of the first textured-tip pen of each tip type). Exit 1 on a refused file.

A current file: u16 magic, i32 count, i32 position, then count records of 208 bytes. Every
record starts with kind u8, sub-kind u8, width i16, height i16, two zero bytes, foreground u32,
background u32, opacity f32; the payload from byte 20 depends on the kind.
"""
import json
import struct
import sys

CURRENT, OLD = 0x0429, 0x0428
SIZE, OLD_SIZE = 208, 212


def i32(b, at):
    return struct.unpack_from('<i', b, at)[0]


def f32(b, at):
    return struct.unpack_from('<f', b, at)[0]


def text(b, at, n):
    raw = b[at:at + n]
    end = raw.find(b'\0')
    return raw[:end if end >= 0 else n].decode('utf-8', 'replace')


def fields(b):
    kind, sub = b[0], b[1]
    w, h = struct.unpack_from('<hh', b, 2)
    fore, back = struct.unpack_from('<II', b, 8)
    r = {'kind': kind, 'sub': sub, 'width': w, 'height': h, 'fore': fore, 'back': back,
         'opacity': round(f32(b, 16), 6), 'pad': b[6] | b[7] << 8}
    if kind in (1, 2):
        r.update(x=i32(b, 20), y=i32(b, 24), pressure=round(f32(b, 36), 6), has_pressure=i32(b, 40),
                 event_index=i32(b, 44), event_count=i32(b, 48), pen=i32(b, 52), erasing=i32(b, 56),
                 size=round(f32(b, 60), 6), texture=i32(b, 64))
    elif kind == 3:
        r.update(x=i32(b, 20), y=i32(b, 24), source_x=i32(b, 28), source_y=i32(b, 32),
                 pressure=round(f32(b, 36), 6), size=round(f32(b, 60), 6))
    elif kind == 4:
        r.update(x=i32(b, 20), y=i32(b, 24), dx=i32(b, 28), dy=i32(b, 32), tolerance=i32(b, 36),
                 zero=i32(b, 40), strength=round(f32(b, 44), 6), texture=i32(b, 48))
    elif kind == 5:
        n = i32(b, 192)
        xs = struct.unpack_from('<43h', b, 20)
        ys = struct.unpack_from('<43h', b, 106)
        used = max(0, min(n, 43))
        r.update(count=n, points=[[xs[i], ys[i]] for i in range(used)], pen=i32(b, 196), width_px=i32(b, 200),
                 texture=i32(b, 204))
    elif kind == 6:
        r.update(x=i32(b, 20), y=i32(b, 24), text=text(b, 28, 64), face=text(b, 92, 64),
                 font_height=i32(b, 156), bold=i32(b, 160), italic=i32(b, 164), underline=i32(b, 168),
                 strike=i32(b, 172), zero=i32(b, 176), mirror=i32(b, 180), flip=i32(b, 184), fade=i32(b, 188),
                 shadow=i32(b, 192), outline=i32(b, 196), texture=i32(b, 200))
    elif kind == 7:
        r.update(x=i32(b, 20), y=i32(b, 24), set=i32(b, 28), index=i32(b, 32), action=i32(b, 36),
                 frame=i32(b, 40))
    elif kind == 8:
        r.update(x0=i32(b, 20), y0=i32(b, 24), x1=i32(b, 28), y1=i32(b, 32), radius=i32(b, 36),
                 strength=round(f32(b, 40), 6), angular_width=round(f32(b, 44), 6))
    elif 10 <= kind <= 16:
        r.update(values=[i32(b, 20), i32(b, 24), i32(b, 28)])
    # Bytes nobody should have written: the rest of the payload after the kind's fields.
    used_end = {1: 68, 2: 68, 3: 68, 4: 52, 5: 208, 6: 204, 7: 44, 8: 48}.get(kind, 32 if 10 <= kind <= 16 else 20)
    r['tail_zero'] = all(x == 0 for x in b[used_end:])
    return r


def read_header(data):
    if len(data) < 10:
        raise ValueError('short header')
    magic, count, position = struct.unpack_from('<Hii', data, 0)
    return magic, count, position


def read_file(path):
    data = open(path, 'rb').read()
    magic, count, position = read_header(data)
    size = SIZE if magic == CURRENT else OLD_SIZE
    if magic not in (CURRENT, OLD) or count < 0 or len(data) < 10 + count * size:
        raise ValueError('not a whole macro file')
    records = [fields(data[10 + i * size:10 + i * size + SIZE]) for i in range(count)]
    return {'magic': magic, 'count': count, 'position': position, 'records': records}


def dump(path):
    print(json.dumps(read_file(path)))


def word(value):
    if isinstance(value, list):
        return ';'.join(word(v) for v in value) if value and isinstance(value[0], list) else \
            ':'.join(str(v) for v in value)
    if isinstance(value, bool):
        return '1' if value else '0'
    if isinstance(value, float):
        return repr(value)
    return str(value).replace(' ', '_')


def lines(path):
    f = read_file(path)
    print('magic=%d count=%d position=%d' % (f['magic'], f['count'], f['position']))
    for r in f['records']:
        print(' '.join('%s=%s' % (k, word(v)) for k, v in r.items()))


def convert(old_path, new_path, tipmap):
    tips = {}
    for pair in filter(None, tipmap.split(',')):
        t, k = pair.split('=')
        tips[int(t)] = int(k)
    data = open(old_path, 'rb').read()
    magic, count, position = read_header(data)
    if magic != OLD or count < 0 or count > 15000 or len(data) < 10 + count * OLD_SIZE:
        sys.exit(1)
    out = []
    table = {6: 4, 8: 6, 10: 8, 11: 10, 12: 11, 13: 12, 14: 13, 15: 14, 16: 15}
    for i in range(count):
        old = data[10 + i * OLD_SIZE:10 + (i + 1) * OLD_SIZE]
        kind = old[0]
        new = bytearray(SIZE)
        new[0:6] = old[0:6]
        new[8:20] = old[8:20]
        if kind in (5, 9):
            continue
        if kind in (1, 2, 3, 4):
            if kind in (1, 3):
                key = tips.get(i32(old, 44), -1)
            elif kind == 2:
                key = i32(old, 44) + 20
            else:
                key = 12
            if key == -1:
                continue
            new[0] = {1: 1, 2: 1, 3: 2, 4: 3}[kind]
            new[20:44] = old[20:44]
            struct.pack_into('<iifi', new, 52, key, 1 if kind == 3 else 0, float(i32(old, 48)), i32(old, 52))
        elif kind == 7:
            key = tips.get(i32(old, 196), -1)
            if key == -1:
                continue
            new[0] = 5
            new[20:196] = old[20:196]
            struct.pack_into('<i', new, 196, key)
            new[200:208] = old[200:208]
        else:
            new[0] = table.get(kind, kind)
            new[20:208] = old[20:208]
        out.append(bytes(new))
    with open(new_path, 'wb') as f:
        f.write(struct.pack('<Hii', CURRENT, len(out), 0))
        for r in out:
            f.write(r)


if __name__ == '__main__':
    try:
        if sys.argv[1] == 'dump':
            dump(sys.argv[2])
        elif sys.argv[1] == 'lines':
            lines(sys.argv[2])
        elif sys.argv[1] == 'convert':
            convert(sys.argv[2], sys.argv[3], sys.argv[4])
        else:
            sys.exit(2)
    except ValueError as e:
        print(e, file=sys.stderr)
        sys.exit(1)
