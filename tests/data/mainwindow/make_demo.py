#!/usr/bin/env python3
# Builds the demonstration installation that scripts/run.sh --simulator serves: a configuration
# image, the four block status tables, a front panel, an event log and a fault log with their
# headers and counters, and the clock's time (the simulated unit keeps it running), written here
# from the record layouts independently of the program. Its trip logic, demo-logic.bin, is compiled from demo-design.json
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


def stamp(when):
    # The device's 8-byte time: milliseconds (low byte first), seconds, minutes, hours, day,
    # month, year - 2000; None is the all-zero "no time".
    if when is None:
        return bytes(8)
    y, mo, d, h, mi, s, ms = when
    return ms.to_bytes(2, "little") + bytes([s, mi, h, d, mo, y - 2000])


# (time, CAN address, slot flags): bits 4-7 say which of the four slots (input 1, input 2,
# output 1, output 2 at the address) changed, bits 0-3 their new state (1 = start).
EVENTS = [
    ((2024, 3, 10, 23, 41, 7, 310), 4, 0x11),   # the block's second address: no such input
    ((2024, 3, 11, 8, 15, 2, 120), 3, 0x55),    # ВОД ячейка 1 and Отключение ввода start
    ((2024, 3, 11, 8, 15, 2, 480), 6, 0x44),    # Отключение СВ start
    ((2024, 3, 11, 8, 15, 3, 900), 5, 0x10),    # Положение выключателя stop
    ((2024, 3, 11, 8, 15, 9, 0), 3, 0x50),      # both stop
    ((2024, 3, 11, 8, 15, 9, 40), 6, 0x40),
    ((2024, 3, 11, 8, 20, 0, 0), 5, 0x11),
    ((2024, 3, 12, 14, 2, 41, 5), 5, 0x20),     # Тележка в работе stop, then start
    ((2024, 3, 12, 14, 3, 10, 0), 5, 0x22),
    ((2024, 3, 14, 10, 30, 0, 250), 3, 0x22),   # ВОД ячейка 2 start
    ((2024, 3, 14, 10, 30, 0, 260), 6, 0x88),   # Сигнализация start
    ((2024, 3, 14, 10, 30, 5, 0), 3, 0x20),
    ((2024, 3, 14, 10, 30, 5, 10), 6, 0x80),
]

# (time, CAN address, fault code); the catalogue beside the program names the known codes.
FAULTS = [
    ((2024, 3, 9, 6, 0, 12, 0), 127, 0x00FF),
    ((2024, 3, 11, 8, 14, 58, 700), 3, 0x0010),
    ((2024, 3, 12, 14, 2, 40, 990), 5, 0x0002),
    ((2024, 3, 13, 19, 45, 0, 0), 6, 0x0001),
    ((2024, 3, 14, 10, 29, 59, 500), 3, 0x001A),
    ((2024, 3, 14, 11, 0, 0, 0), 9, 0x0042),     # no block there and no text for the code
]

CLOCK = (2024, 3, 15, 9, 0, 0, 0)


def event_records():
    out = bytearray()
    for when, addr, flags in EVENTS:
        out += bytes([1]) + stamp(when) + bytes([addr, flags, 0, 0])
    return bytes(out)


def fault_records():
    out = bytearray()
    for when, addr, code in FAULTS:
        out += bytes([1]) + stamp(when) + bytes([addr]) + bytes(5) + code.to_bytes(2, "little") + bytes(2)
    return bytes(out)


def log_header(archive_start, current_start, archive_end, current_end):
    return b"".join(stamp(t) for t in (archive_start, current_start, archive_end, current_end))


def log_counters(current, total):
    return bytes(2) + current.to_bytes(2, "little") + total.to_bytes(2, "little") + bytes(26)


here = os.path.dirname(os.path.abspath(__file__))
for name, data in (("demo-config.bin", config_image()), ("demo-status.bin", status_tables()),
                   ("demo-front-panel.bin", front_panel()),
                   ("demo-events.bin", event_records()),
                   ("demo-event-header.bin", log_header((2024, 3, 1, 0, 0, 0, 0), EVENTS[1][0],
                                                        (2024, 3, 10, 23, 59, 59, 999), EVENTS[-1][0])),
                   ("demo-event-counters.bin", log_counters(len(EVENTS) - 1, len(EVENTS))),
                   ("demo-faults.bin", fault_records()),
                   ("demo-fault-header.bin", log_header(None, FAULTS[0][0], None, FAULTS[-1][0])),
                   ("demo-fault-counters.bin", log_counters(len(FAULTS), len(FAULTS))),
                   ("demo-clock.bin", stamp(CLOCK) + bytes(24))):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
