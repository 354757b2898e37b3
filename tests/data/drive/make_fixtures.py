#!/usr/bin/env python3
# Builds the block-drive fixtures with checksums computed here, independently of the program.
import os, struct

def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def crc8_rohc(data):
    crc = 0xFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xE0 if crc & 1 else crc >> 1
    return crc

def seal_l6(p):
    for r in range(40):
        p[4*r+3] = crc8_rohc(p[4*r:4*r+3])
    c = crc16_modbus(p[:162])
    p[162], p[163] = c >> 8, c & 0xFF

def seal_l2(p):
    c = crc16_modbus(p[:160])
    p[160], p[161] = c >> 8, c & 0xFF

def l6_param(address, code, compat, rate, fill=True):
    p = bytearray(164)
    if fill:  # bytes no one names, which a rewrite must keep
        for i in range(164):
            p[i] = (i * 7 + 3) & 0xFF
    p[0:3] = bytes([address, 0, 0])
    p[4:7] = struct.pack('<I', code >> 16)[:3]
    p[8:11] = struct.pack('<I', code & 0xFFFF)[:3]
    fam = {0x0101: (96, 100), 0x0102: (44, 48), 0x0103: (68, 72)}[(code >> 8) & 0xFFFF]
    p[fam[0]:fam[0]+3] = bytes([compat, 0, 0])
    p[fam[1]:fam[1]+3] = struct.pack('<I', rate)[:3]
    seal_l6(p)
    return p

def l2_param(address, code):
    p = bytearray(164)
    for i in range(164):
        p[i] = (i * 5 + 1) & 0xFF
    p[0] = address
    p[4:8] = struct.pack('<I', code)
    seal_l2(p)
    return p

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

here = os.path.dirname(os.path.abspath(__file__))
# An L6 ТРЕМН-3 block at address 5, compatible, 500 kbit/s, and the same after "Установить" 17
# with the dialog's controls left as read.
write(f'{here}/l6/param.tl6', l6_param(5, 0x01010203, 1, 500000))
write(f'{here}/l6/logic.tl6', bytes((i * 13) & 0xFF for i in range(902)))
write(f'{here}/l6/versions.tl6', b'0102' + b'0315' + b'12.03.2024\0\0\0\0\0\0' + bytes(36))
write(f'{here}/expected/param_l6_addr17.tl6', l6_param(17, 0x01010203, 1, 500000))
# An L6 ТКМН-2 block with a bit rate that is none of the listed ones.
write(f'{here}/l6_oddrate/param.tl6', l6_param(9, 0x01010102, 0, 250000))
# An L2 ТОРК-1 block at address 3, and the same after "ТОРК-2" (family bytes 52 and 56 set).
write(f'{here}/l2/param.tl2', l2_param(3, 0x01010301))
write(f'{here}/l2/logic.tl2', bytes(902))
p = l2_param(3, 0x01010302)
p[52] = p[56] = 0x11
seal_l2(p)
write(f'{here}/expected/param_l2_tork2.tl2', p)
