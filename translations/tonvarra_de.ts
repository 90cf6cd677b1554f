<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="de_DE">
<context>
    <name>Program</name>
    <message>
        <source>VERSION_NAME ACUTIX</source>
        <translation>Acutix</translation>
    </message>
    <message>
        <source>ACUTIX VERSION_PRO</source>
        <translation>Pro</translation>
    </message>
</context>
<context>
    <name>OrvMainWindow</name>
    <message>
        <source>Undo recovery</source>
        <translation>Undo-Daten wiederherstellen</translation>
    </message>
</context>
</TS>
