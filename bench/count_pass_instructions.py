# gdb script: counts the instructions of one echo pass on the bare machine.
# Runs the image to the program's start, then on until the store of a pass
# into screen cell $cell (a plain pass: no scroll, no control byte), and
# single-steps from there until the same instruction comes round again: one
# full turn of the loop. Prints each instruction, the port behind every in
# and out, and the totals. Set $cell before sourcing; port A must read 0x41.
import gdb

cell = int(gdb.parse_and_eval("$cell"))
address = 0xB8000 + 2 * cell
gdb.execute("hbreak *startProgram", to_string=True)
gdb.execute("continue", to_string=True)
gdb.execute("delete")
gdb.execute(f"watch *(unsigned short*){address:#x} if *(unsigned short*){address:#x} == 0x0741", to_string=True)
gdb.execute("continue", to_string=True)
gdb.execute("delete")

architecture = gdb.selected_frame().architecture()
start = int(gdb.parse_and_eval("$pc"))
pc = start
count = 0
ports = []
indirect = []
while True:
    asm = architecture.disassemble(pc)[0]["asm"]
    mnemonic = asm.split()[0]
    note = ""
    if mnemonic in ("in", "out"):
        port = int(gdb.parse_and_eval("$edx")) & 0xFFFF if "(%dx)" in asm else None
        ports.append(f"{mnemonic} {port:#x}" if port is not None else asm)
        note = f"    <- port {port:#x}" if port is not None else ""
    if "*" in asm and mnemonic.startswith(("call", "jmp")):
        indirect.append(asm)
    print(f"  {pc:#08x}  {asm}{note}")
    count += 1
    gdb.execute("stepi", to_string=True)
    pc = int(gdb.parse_and_eval("$pc"))
    if pc == start:
        break
    if count > 100000:
        raise gdb.GdbError("no full turn of the loop within 100000 instructions")

print(f"instructions per pass: {count}")
print(f"port instructions: {', '.join(ports)}")
print(f"indirect calls or jumps: {', '.join(indirect) if indirect else 'none'}")
