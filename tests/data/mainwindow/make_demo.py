#!/usr/bin/env python3
# Builds the demonstration installation that scripts/run.sh --simulator serves: a configuration
# image, the four block status tables and a front panel, written here from the image layout
# independently of the program. Its trip logic, demo-logic.bin, is compiled from demo-design.json
# (the same blocks) by: tarmin-tool compile demo-design.json --logic demo-logic.bin
import os

TYPES = {  # type code: (addresses, directory size, ВОД inputs, discrete inputs, outputs)
    1: (1, 10, 2, 0, 1),
    5: (1, 8, 0, 0, 2),
    10: (1, 8, 0, 2, 0),
}

# (CAN address, type, order number, name, [(kind, order, name) per input slot], [... outputs])
BLOCKS = [
    (3, 1, 1, "Ввод 6 кВ секция 1", [(2, 1, "ВОД ячейка 1"), (2, 2, "ВОД ячейка 2")], [(4, 1, "Отключение ввода")]),
    (5, 10, 2, "Дискретные входы КРУ", [(3, 1, "Положение выключателя"), (3, 2, "Тележка в работе")], []),
    (6, 5, 3, "Блок выходов", [], [(4, 2, "Отключение СВ"), (4, 3, "Сигнализация")]),
]


def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def record(kind, order, text):
    t = text.encode("cp1251")
    return (4 + len(t)).to_bytes(2, "little") + bytes([kind, order]) + t


def config_image():
    img = bytearray(32768)
    reserved = sum(TYPES[t][1] for _, t, _, _, _, _ in BLOCKS)
    d, r = 255, 255 + reserved
    for addr, t, order, name, inputs, outputs in BLOCKS:
        naddr, _, vod, din, outs = TYPES[t]
        for a in range(addr, min(addr + naddr, 127)):
            img[2 * a:2 * a + 2] = d.to_bytes(2, "little")
        img[d], img[d + 1] = t, addr
        img[d + 2:d + 4] = r.to_bytes(2, "little")
        d += 4
        rec = record(1, order, name)
        img[r:r + len(rec)] = rec
        r += len(rec)
        for slots, count in ((inputs, vod + din), (outputs, outs)):
            for k in range(count):
                rec = record(*slots[k]) if k < len(slots) else record(0, 0, "")
                img[d:d + 2] = r.to_bytes(2, "little")
                d += 2
                img[r:r + len(rec)] = rec
                r += len(rec)
    img[254] = len(BLOCKS)
    img[0:2] = (r + 2).to_bytes(2, "little")
    c = crc16_modbus(img[:r])
    img[r], img[r + 1] = c >> 8, c & 0xFF
    return bytes(img)


def status_tables():
    t = [bytearray(127) for _ in range(4)]
    t[1] = bytearray([0xFF] * 127)
    t[2] = bytearray([2] * 127)
    for addr, typ, *_ in BLOCKS:
        t[0][addr - 1] = 0x0D  # the block and both of its inputs are in order
        t[1][addr - 1] = typ
        t[2][addr - 1] = 0
        t[3][addr - 1] = 1
    t[3][126] = 2
    return b"".join(t)


def front_panel():
    # СРАБАТЫВАНИЕ and КОНТРОЛЬ ПО ТОКУ lit.
    return bytes([1, 0, 1, 0]) + bytes(28)


here = os.path.dirname(os.path.abspath(__file__))
for name, data in (("demo-config.bin", config_image()), ("demo-status.bin", status_tables()),
                   ("demo-front-panel.bin", front_panel())):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
