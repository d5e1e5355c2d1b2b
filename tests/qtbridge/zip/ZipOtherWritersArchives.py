#!/usr/bin/env python3
# Writes the archives of other writers that the zip reader's tests read
# (ZipOtherWritersTest.cpp beside this script) into tests/data/zip. Each holds
# "before.txt", the entry under test and "after.txt", written by Python's
# zipfile; a few are then changed where zipfile has no option for what they
# show (a method it does not write, sizes in the directory's zip64 field).
# Run it again only to change them: the tests read the bytes checked in.
import bz2
import io
import os
import random
import struct
import zipfile

DATE = (2024, 1, 2, 3, 4, 6)


def archive(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as z:
        for name, data, method, force_zip64 in entries:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = method
            with z.open(info, 'w', force_zip64=force_zip64) as f:
                f.write(data)
    return bytearray(buffer.getvalue())


def framed(name, data, method, force_zip64=False):
    return archive([('before.txt', b'before', zipfile.ZIP_DEFLATED, False),
                    (name, data, method, force_zip64),
                    ('after.txt', b'after', zipfile.ZIP_DEFLATED, False)])


def records(data):
    """The local header offsets and central directory records, and the end record."""
    end = data.rfind(b'PK\x05\x06')
    count, size, offset = struct.unpack('<HII', data[end + 10:end + 20])
    central = []
    at = offset
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack('<HHH', data[at + 28:at + 34])
        length = 46 + name_length + extra_length + comment_length
        central.append(bytearray(data[at:at + length]))
        at += length
    return offset, central, data[end:]


def join(data, offset, central, end):
    directory = b''.join(central)
    end = bytearray(end)
    end[12:16] = struct.pack('<I', len(directory))
    return bytes(data[:offset]) + directory + bytes(end)


def central_of(central, name):
    for record in central:
        name_length = struct.unpack('<H', record[28:30])[0]
        if record[46:46 + name_length] == name.encode():
            return record
    raise KeyError(name)


def local_of(data, name):
    at = data.find(b'PK\x03\x04')
    while at >= 0:
        name_length = struct.unpack('<H', data[at + 26:at + 28])[0]
        if data[at + 30:at + 30 + name_length] == name.encode():
            return at
        at = data.find(b'PK\x03\x04', at + 4)
    raise KeyError(name)


def set_method(data, name, method):
    """The entry's method in its local header and directory record."""
    offset, central, end = records(data)
    record = central_of(central, name)
    record[10:12] = struct.pack('<H', method)
    data[local_of(data, name) + 8:local_of(data, name) + 10] = struct.pack('<H', method)
    return bytearray(join(data, offset, central, end))


def state_in_local_zip64_field(data, name, size):
    """The size the zip64 field of the entry's local header (from zipfile)
    states for the data."""
    local = local_of(data, name)
    name_length = struct.unpack('<H', data[local + 26:local + 28])[0]
    field = local + 30 + name_length
    assert struct.unpack('<HH', data[field:field + 4]) == (1, 16)
    data[field + 4:field + 12] = struct.pack('<Q', size)
    return data


def sizes_in_zip64_field(data, name, stated=None):
    """The entry's sizes moved into a zip64 field of its directory record (the
    local header has one from zipfile already); stated replaces the size of
    the data in both fields."""
    offset, central, end = records(data)
    record = central_of(central, name)
    compressed, uncompressed = struct.unpack('<II', record[20:28])
    if stated is not None:
        uncompressed = stated
        state_in_local_zip64_field(data, name, stated)
    record[20:28] = b'\xff' * 8
    name_length, extra_length = struct.unpack('<HH', record[28:32])
    field = struct.pack('<HHQQ', 1, 16, uncompressed, compressed)
    record[30:32] = struct.pack('<H', extra_length + len(field))
    at = 46 + name_length + extra_length
    record[at:at] = field
    return bytearray(join(data, offset, central, end))


def bzip2_of_its_own_size():
    """Bytes whose bzip2 stream is exactly as long as they are."""
    generator = random.Random(43)
    for length in range(64, 4096):
        data = bytes(generator.getrandbits(8) for _ in range(length // 2)) + b'z' * (length - length // 2)
        if len(bz2.compress(data)) == len(data):
            return data
    raise RuntimeError('no such bytes')


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'zip')
    archives = {}
    # Zero runs whose deflate stream ends in the middle of a match when the
    # output is read in pieces of 16 or 64 KB.
    for size in (32769, 65537, 65540, 131073):
        archives['zeros-%d.zip' % size] = framed('zeros.bin', bytes(size), zipfile.ZIP_DEFLATED)
    # A deflated entry without a single byte of compressed data.
    archives['deflated-no-bytes.zip'] = set_method(framed('empty.txt', b'', zipfile.ZIP_STORED), 'empty.txt', 8)
    # Methods without an inflater here: bzip2 whose stream is as long as the
    # size the entry states, LZMA, and implode (which zipfile refuses too).
    archives['bzip2.zip'] = framed('bzip2.bin', bzip2_of_its_own_size(), zipfile.ZIP_BZIP2)
    archives['lzma.zip'] = framed('lzma.txt', b'lzma ' * 20, zipfile.ZIP_LZMA)
    archives['implode.zip'] = set_method(framed('implode.txt', b'imploded', zipfile.ZIP_STORED), 'implode.txt', 6)
    # Sizes in zip64 fields: only in the local header, and there another
    # size than the directory's; in the local header and the directory,
    # stored and deflated; and a size there that the data do not have.
    archives['zip64-local.zip'] = framed('hello.txt', b'hello', zipfile.ZIP_STORED, True)
    archives['zip64-local-differs.zip'] = state_in_local_zip64_field(
        framed('hello.txt', b'hello', zipfile.ZIP_STORED, True), 'hello.txt', 6)
    archives['zip64-stored.zip'] = sizes_in_zip64_field(
        framed('hello.txt', b'hello', zipfile.ZIP_STORED, True), 'hello.txt')
    archives['zip64-deflated.zip'] = sizes_in_zip64_field(
        framed('hello.txt', b'hello ' * 100, zipfile.ZIP_DEFLATED, True), 'hello.txt')
    archives['zip64-wrong-size.zip'] = sizes_in_zip64_field(
        framed('hello.txt', b'hello', zipfile.ZIP_DEFLATED, True), 'hello.txt', 4)
    for name, data in archives.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
