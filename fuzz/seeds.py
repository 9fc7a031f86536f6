#!/usr/bin/env python3
"""Writes the seed corpus of the libraries' fuzz targets.

    fuzz/seeds.py [DIR]

DIR (default build/manifests, else build-fuzz/manifests) holds the manifest
that wyr-gen wrote for each library when CMake configured the build.  An
input of a target is its case's 16-bit key, little-endian, and the record's
bytes.  The manifest gives each case's name and key (derived from the name
alone, so an input keeps its case when cases come or go) and, for a list of
fixed-size records, their size; this script writes no key down.

The records below are the well-formed ones of the suites (tests/<prefix>/),
with small counts: replies, requests laid out in memory, event records and
lists of variable-size records.  A list of fixed-size records needs no
particular bytes; it gets one and three elements of a byte pattern, their
size read from the manifest.

Each seed goes to fuzz/corpus/<prefix>/seed-<hash>, and each input that once
found a fault (FAULTS) to fault-<hash>, named by the SHA-1 of its bytes as
libFuzzer names its inputs; files of other names there are left alone.  Run
it after configuring a build whenever a description adds or removes cases:
it exits 1 when a case has no seed or a seed names a case that the target
lacks.
"""
import hashlib
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


class R:
    """A record being laid out: little-endian puts at byte offsets, as the
    suites' Buffer does on the machines they run on."""

    def __init__(self, size, fill=0):
        self.b = bytearray([fill]) * size

    def _put(self, fmt, at, v):
        struct.pack_into(fmt, self.b, at, v)
        return self

    def p8(self, at, v):
        return self._put("<B", at, v)

    def p16(self, at, v):
        return self._put("<H", at, v)

    def p32(self, at, v):
        return self._put("<I", at, v)

    def fill(self, at, count, v):
        self.b[at:at + count] = bytes([v]) * count
        return self

    def text(self, at, s):
        self.b[at:at + len(s)] = s.encode()
        return self


def reply(size, fill=0):
    """A reply of `size` bytes, brought up to a multiple of 4, its type byte
    and length word set."""
    size = (size + 3) // 4 * 4
    r = R(size, fill).p8(0, 1)
    return r.p32(4, (size - 32) // 4)


def request(size, fixed_fill=0, fixed=0):
    """A request laid out in memory, its length field set."""
    size = (size + 3) // 4 * 4
    r = R(size)
    if fixed:
        r.fill(0, fixed, fixed_fill)
    return r.p16(2, size // 4)


# ---------------------------------------------------------------------------
# The records, per library and case.

def dri2():
    def connect(n, m):  # driver name n bytes, its pad, device name m bytes
        pad = (n + 3) // 4 * 4 - n
        r = reply(32 + n + pad + m, 0xFF).p32(8, n).p32(12, m)
        return r.text(32, "x" * n).text(32 + n + pad, "d" * m)

    def buffers(count):  # 20-byte buffers counted at 16
        return reply(32 + 20 * count, 0xFF).p32(16, count)

    def get_buffers(n, element):  # the count field and n attachments after 12
        r = request(12 + element * n).p32(4, 0x00400001).p32(8, n)
        for k in range(n):
            r.p32(12 + element * k, k)
        return r

    return {
        "reply_of_connect": [connect(0, 4), connect(5, 9), connect(8, 3)],
        "request_of_get_buffers": [get_buffers(0, 4), get_buffers(2, 4), get_buffers(5, 4)],
        "reply_of_get_buffers": [buffers(0), buffers(2)],
        "request_of_get_buffers_with_format": [get_buffers(0, 8), get_buffers(3, 8)],
        "reply_of_get_buffers_with_format": [buffers(0), buffers(2)],
    }


def present():
    def pixmap(notifies):  # 72-byte fixed part, 8-byte notify records
        r = request(72 + 8 * notifies).p32(4, 0x00400001)
        for k in range(notifies):
            r.p32(72 + 8 * k, 0xAA + k).p32(76 + 8 * k, 7 + k)
        return r

    def redirect(notifies):  # counted by the word at 4, notifies from 112
        r = R(112 + 8 * notifies).p32(4, 28 + 2 * notifies)
        for k in range(notifies):
            r.p32(112 + 8 * k, 0xAA + 0x11 * k).p32(116 + 8 * k, 7 + k)
        return r

    return {
        "request_of_pixmap": [pixmap(0), pixmap(1), pixmap(2)],
        "event_redirect_notify": [redirect(0), redirect(2)],
    }


def record():
    def client_info(r, at, client, ranges):
        r.p32(at, client).p32(at + 4, ranges)

    def info(ranges):  # 8 bytes, then 24 per range
        r = R(8 + 24 * ranges)
        client_info(r, 0, 0x00200000, ranges)
        return r

    def two_lists(specs, ranges):  # specs counted at 12, ranges at 16
        return request(20 + 4 * specs + 24 * ranges).p32(12, specs).p32(16, ranges)

    def unregister(specs):
        return request(12 + 4 * specs).p32(8, specs)

    def get_context(infos):
        r = reply(32 + sum(8 + 24 * n for n in infos)).p32(12, len(infos))
        at = 32
        for k, n in enumerate(infos):
            client_info(r, at, 0x00200000 * (k + 1), n)
            at += 8 + 24 * n
        return r

    two_infos = R(8 + 24 + 8 + 48)
    client_info(two_infos, 0, 0x00200000, 1)
    client_info(two_infos, 32, 0x00400000, 2)
    return {
        "list_of_wyr_record_client_info": [info(0), info(1), two_infos],
        "request_of_create_context": [two_lists(2, 3), two_lists(0, 0), two_lists(1, 1)],
        "request_of_register_clients": [two_lists(2, 3), two_lists(1, 1)],
        "request_of_unregister_clients": [unregister(3), unregister(0)],
        "reply_of_get_context": [get_context([]), get_context([1, 2])],
        "reply_of_enable_context": [reply(32), reply(52)],
    }


def res():
    def id_value(r, at, byte_length):  # spec, then the byte length at +8
        r.p32(at, 0x00200000).p32(at + 4, 1).p32(at + 8, byte_length)

    def one_id_value(byte_length):
        r = R(12 + byte_length)
        id_value(r, 0, byte_length)
        return r

    def size_value(references):  # 24 bytes, then 20 per cross reference
        return R(24 + 20 * references).p32(20, references)

    def counted(count, element):  # a count at 8, records from 32
        return reply(32 + element * count).p32(8, count)

    def ids_reply():  # values of 4 and 8 bytes
        r = reply(68).p32(8, 2)
        id_value(r, 32, 4)
        id_value(r, 48, 8)
        return r

    def sizes_reply():  # size values of 0 and 1 cross references
        return reply(100).p32(8, 2).p32(52, 0).p32(76, 1)

    return {
        "list_of_wyr_res_client_id_value": [one_id_value(0), one_id_value(8)],
        "list_of_wyr_res_resource_size_value": [size_value(0), size_value(2)],
        "reply_of_query_clients": [counted(0, 8), counted(3, 8)],
        "reply_of_query_client_resources": [counted(0, 8), counted(2, 8)],
        "request_of_query_client_ids": [request(8 + 8 * 3).p32(4, 3), request(8)],
        "reply_of_query_client_ids": [reply(32), ids_reply()],
        "request_of_query_resource_bytes": [request(12 + 8 * 2).p32(8, 2), request(12)],
        "reply_of_query_resource_bytes": [reply(32), sizes_reply()],
    }


def screensaver():
    def set_attributes(mask, members):  # the mask at 24, the members from 28
        r = request(28 + 4 * members).p8(1, 3).p32(4, 0x00400001).p32(24, mask)
        for k in range(members):
            r.p32(28 + 4 * k, 0xC0DE0000 + k)
        return r

    return {
        "request_of_set_attributes": [set_attributes(0, 0), set_attributes(0x2801, 3),
                                      set_attributes(0x7FFF, 15)],
    }


def shape():
    def rectangles(count):  # 16-byte fixed part, 8-byte rectangles
        r = request(16 + 8 * count).p8(1, 1)
        for k in range(count):
            r.p16(16 + 8 * k, 5 * k).p16(20 + 8 * k, 7)
        return r

    def get_rectangles(count):
        return reply(32 + 8 * count).p32(8, count)

    return {
        "request_of_rectangles": [rectangles(0), rectangles(1), rectangles(3)],
        "reply_of_get_rectangles": [get_rectangles(0), get_rectangles(2)],
    }


def sync():
    def counter(name):  # the name length at 12, the name at 14, padded to 4
        n = len(name)
        return R(14 + n + (-(14 + n)) % 4).p32(0, 0x01020304).p16(12, n).text(14, name)

    def counters_reply():  # names of 10 and 4 bytes: 24 bytes at 32, 20 at 56
        r = reply(76).p32(8, 2)
        r.p32(32, 0x100).p32(40, 1000).p16(44, 10).text(46, "SERVERTIME")
        r.p32(56, 0x200).p32(64, 1).p16(68, 4).text(70, "IDLE")
        return r

    def value_list(opcode, mask, length):  # the mask at 8, the members from 12
        r = request(12 + length).p8(1, opcode).p32(4, 0x01020304).p32(8, mask)
        for k in range(length):
            r.p8(12 + k, k + 1)
        return r

    alarms = [(0x3F, 32), (0x14, 16), (0x21, 8)]
    return {
        "list_of_wyr_sync_systemcounter": [counter(""), counter("IDLE"), counter("SERVERTIME")],
        "reply_of_list_system_counters": [reply(32), counters_reply()],
        "request_of_await": [request(4).p8(1, 7),
                             request(60).p8(1, 7).p32(4, 0x111).p32(32, 0x222)],
        "request_of_create_alarm": [value_list(8, m, n) for m, n in alarms],
        "request_of_change_alarm": [value_list(9, m, n) for m, n in alarms],
        "request_of_await_fence": [request(4).p8(1, 19), request(16).p8(1, 19)],
    }


def xf86dri():
    def string(at, n):  # a counted string at 32, no pad after it
        return reply(32 + n, 0xFF).p32(at, n).text(32, "x" * n)

    def drawable_info(clip, back):  # counts at 24 and 32, rectangles from 36
        r = reply(36 + 8 * (clip + back)).fill(8, 28, 0xFF)
        return r.p32(24, clip).p32(32, back)

    def device_info(words):
        return reply(32 + 4 * words, 0xFF).p32(28, words)

    return {
        "reply_of_open_connection": [string(16, 0), string(16, 1), string(16, 10)],
        "reply_of_get_client_driver_name": [string(20, 0), string(20, 10)],
        "reply_of_get_drawable_info": [reply(32).fill(8, 24, 0xFF).p32(24, 0),
                                       drawable_info(0, 2), drawable_info(3, 1),
                                       drawable_info(3, 0)],
        "reply_of_get_device_info": [device_info(0), device_info(1), device_info(3)],
    }


def xfixes():
    def cursor_image(w, h):  # width at 12, height at 14, w x h pixels from 32
        return reply(32 + 4 * w * h, 0xFF).p16(12, w).p16(14, h)

    def rectangles(count):  # 8-byte fixed part, then rectangles
        return request(8 + 8 * count, 0xFF, 8)

    def fetch_region(length_word):  # length / 2 rectangles from 32
        return reply(32 + 4 * length_word, 0xFF)

    def name_request(name):  # the name length at 8, the name at 12
        return request(12 + len(name), 0xFF, 12).p16(8, len(name)).text(12, name)

    def cursor_name(name):
        return reply(32 + len(name), 0xFF).p16(12, len(name)).text(32, name)

    def image_and_name(w, h, name):  # name length at 28, the name after the pixels
        r = reply(32 + 4 * w * h + len(name), 0xFF)
        return r.p16(12, w).p16(14, h).p16(28, len(name)).text(32 + 4 * w * h, name)

    def barrier(devices):  # the device count at 26, 16-bit devices at 28
        r = request(28 + 2 * devices, 0xFF, 28).p16(26, devices)
        for k in range(devices):
            r.p16(28 + 2 * k, 2 + k)
        return r

    return {
        "reply_of_get_cursor_image": [cursor_image(2, 3), cursor_image(1, 1),
                                      cursor_image(0, 7)],
        "request_of_create_region": [rectangles(3), rectangles(0), rectangles(1)],
        "request_of_set_region": [rectangles(3), rectangles(1)],
        "reply_of_fetch_region": [fetch_region(6), fetch_region(5), fetch_region(0)],
        "request_of_set_cursor_name": [name_request("hand2"), name_request("")],
        "reply_of_get_cursor_name": [cursor_name("hand2"), cursor_name("")],
        "reply_of_get_cursor_image_and_name": [image_and_name(2, 3, "hand2"),
                                               image_and_name(0, 3, "left"),
                                               image_and_name(2, 3, "")],
        "request_of_change_cursor_by_name": [name_request("hand2"), name_request("")],
        "request_of_create_pointer_barrier": [barrier(3), barrier(0)],
    }


def xinerama():
    def screens(count):  # the count at 8, 8-byte screens from 32
        r = reply(32 + 8 * count).p32(8, count)
        for k in range(count):
            r.p16(32 + 8 * k, 100 * k).p16(36 + 8 * k, 640 + k)
        return r

    return {"reply_of_query_screens": [screens(0), screens(1), screens(3)]}


def xv():
    def pad4(n):
        return (n + 3) // 4 * 4

    def adaptor(r, at, name, formats):  # name size at 4, formats at 8
        r.p32(at, 0x41).p16(at + 4, len(name)).p16(at + 6, 4).p16(at + 8, formats)
        r.text(at + 12, name)
        for k in range(formats):
            r.p32(at + 12 + pad4(len(name)) + 8 * k, 0x21 + k).p8(
                at + 16 + pad4(len(name)) + 8 * k, 24)
        return 12 + pad4(len(name)) + 8 * formats

    def encoding(r, at, name):  # name size at 4, the name at 20
        r.p32(at, 0x51).p16(at + 4, len(name)).p16(at + 6, 640).p16(at + 8, 480)
        r.text(at + 20, name)
        return 20 + pad4(len(name))

    def attribute(r, at, name):  # name size at 12, the name at 16
        r.p32(at, 3).p32(at + 4, 0).p32(at + 8, 255).p32(at + 12, len(name)).text(at + 16, name)
        return 16 + pad4(len(name))

    def image(r, at, planes, data):  # data size at 8, planes at 12; no pad
        r.p32(at, 0x32315659).p16(at + 4, 4).p16(at + 6, 2).p32(at + 8, data).p32(at + 12, planes)
        return 16 + 8 * planes + data

    def alone(lay_out, *args):
        size = lay_out(R(0x400), 0, *args)
        r = R(size)
        lay_out(r, 0, *args)
        return r

    def listed(count_at32, lay_out, items):  # records from 32, their count at 8
        sizes = [lay_out(R(0x400), 0, *a) for a in items]
        r = reply(32 + sum(sizes))
        at = 32
        for a in items:
            at += lay_out(r, at, *a)
        return r.p32(8, len(items)) if count_at32 else r.p16(8, len(items))

    def formats(count):  # 128-byte image-format descriptions
        r = reply(32 + 128 * count).p32(8, count)
        for k in range(count):
            r.p32(32 + 128 * k, 0x32315659 + k).p8(36 + 128 * k, 1)
        return r

    def image_attributes(planes):  # pitches, then offsets, from 32
        r = reply(32 + 8 * planes).p32(8, planes).p32(12, 4 * planes).p16(16, 4).p16(18, 2)
        for k in range(planes):
            r.p32(32 + 4 * k, 4).p32(32 + 4 * planes + 4 * k, 8 * k)
        return r

    return {
        "list_of_wyr_xv_adaptor_info": [alone(adaptor, "Video", 2), alone(adaptor, "", 0)],
        "list_of_wyr_xv_encoding_info": [alone(encoding, "x"), alone(encoding, "ntsc-fie")],
        "list_of_wyr_xv_image": [alone(image, 3, 7), alone(image, 0, 0), alone(image, 1, 1)],
        "list_of_wyr_xv_attribute_info": [alone(attribute, "XV_HUE"), alone(attribute, "")],
        "reply_of_query_adaptors": [reply(32), listed(False, adaptor, [("Video", 2), ("Text", 1)])],
        "reply_of_query_encodings": [reply(32), listed(False, encoding, [("x",), ("ntsc-fie",)])],
        "reply_of_query_port_attributes": [reply(32),
                                           listed(True, attribute, [("XV_HUE",), ("",)])],
        "reply_of_list_image_formats": [formats(0), formats(1), formats(3)],
        "reply_of_query_image_attributes": [image_attributes(0), image_attributes(1),
                                            image_attributes(3)],
        "request_of_put_image": [request(40).p32(4, 0x5C), request(52).p32(4, 0x5C)],
    }


def xvmc():
    def priv_data(length_word):  # the words the length word counts
        return reply(32 + 4 * length_word).fill(8, 24, 0xFF)

    def surface_types(count):  # 24-byte records counted at 8
        return reply(32 + 24 * count).fill(8, 24, 0xFF).p32(8, count)

    def subpicture_types(count):  # 128-byte image formats counted at 8
        return reply(32 + 128 * count).fill(8, 24, 0xFF).p32(8, count)

    return {
        "reply_of_list_surface_types": [surface_types(0), surface_types(3)],
        "reply_of_create_context": [priv_data(0), priv_data(1), priv_data(3)],
        "reply_of_create_surface": [priv_data(0), priv_data(3)],
        "reply_of_create_subpicture": [priv_data(0), priv_data(3)],
        "reply_of_list_subpicture_types": [subpicture_types(0), subpicture_types(1),
                                           subpicture_types(2)],
    }


# Inputs that once found a fault, kept as regression cases.  They are made
# here, like the seeds, and led by their case's key like them.

def record_faults():
    # A client info whose range count makes its size wrap to 0 (8 + 24 x
    # 0x15555555 is 2^32), under a count of 0x7FFFFFFF: the walk stood
    # still on it for as many steps.
    r = reply(40).p32(12, 0x7FFFFFFF).p32(32, 0x00200000).p32(36, 0x15555555)
    return {"reply_of_get_context": [r]}


FAULTS = {"record": record_faults}

SEEDS = {f.__name__: f for f in (dri2, present, record, res, screensaver, shape, sync, xf86dri,
                                 xfixes, xinerama, xv, xvmc)}

# ---------------------------------------------------------------------------


def pattern(size):
    """Bytes of no particular meaning, for a list of fixed-size records."""
    r = R(size)
    r.b[:] = bytes((37 * k + 1) & 0xFF for k in range(size))
    return r


def manifest_of(path):
    """The prefix of a library's manifest, its fuzz cases' names and keys in
    the target's order, and the element size of each list of fixed-size
    records."""
    prefix, cases, fixed = None, [], {}
    for line in path.read_text().splitlines():
        key, _, value = line.partition(" ")
        if key == "prefix":
            prefix = value
        elif key == "fuzz_case":
            case_key, name, element = value.split(" ")
            cases.append((name, int(case_key, 16)))
            if int(element) != 0:
                fixed[name] = int(element)
    return prefix, cases, fixed


def main():
    if len(sys.argv) > 1:
        directory = pathlib.Path(sys.argv[1])
    else:
        directory = next((d for d in (ROOT / "build" / "manifests", ROOT / "build-fuzz" / "manifests")
                          if d.is_dir()), ROOT / "build" / "manifests")
    manifests = sorted(directory.glob("*.manifest"))
    if not manifests:
        raise SystemExit(f"seeds.py: no manifests in {directory}; configure a build first")
    failed = False
    for manifest in manifests:
        prefix, cases, fixed = manifest_of(manifest)
        if not cases:
            continue
        names = [name for name, _ in cases]
        records = SEEDS[prefix]() if prefix in SEEDS else {}
        for name, element in fixed.items():
            records.setdefault(name, [pattern(element), pattern(3 * element)])
        faults = FAULTS[prefix]() if prefix in FAULTS else {}
        for name in list(records) + list(faults):
            if name not in names:
                print(f"seeds.py: {prefix}: no case {name} in the generated target", file=sys.stderr)
                failed = True
        corpus = ROOT / "fuzz" / "corpus" / prefix
        corpus.mkdir(parents=True, exist_ok=True)
        for old in list(corpus.glob("seed-*")) + list(corpus.glob("fault-*")):
            old.unlink()
        for name, key in cases:
            if name not in records:
                print(f"seeds.py: {prefix}: no seed for {name}", file=sys.stderr)
                failed = True
            for kind, made in (("seed", records), ("fault", faults)):
                for r in made.get(name, []):
                    data = struct.pack("<H", key) + bytes(r.b)
                    (corpus / f"{kind}-{hashlib.sha1(data).hexdigest()}").write_bytes(data)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
