#!/usr/bin/env python3
"""A correction record read by a plain CSV reader (Python's csv with cp932):
every field where it belongs, the texts as they were typed, the values of a
deleted row as the original holds them, the hashes as hashlib takes them.

    correction_record_csv.py correction_record_sample
"""
import csv
import hashlib
import os
import subprocess
import sys
import tempfile

KINDS = {"修正記録", "見出し", "元のファイル", "保存したファイル", "保存", "概要", "変更", "欠落", "値", "削除", "追加", "終わり"}


def check(condition, what):
    if not condition:
        print("FAIL:", what)
        sys.exit(1)


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        with open(os.path.join(folder, "保存.修正記録.csv"), encoding="cp932", newline="") as f:
            rows = [row for row in csv.reader(f) if row]
        with open(os.path.join(folder, "元.csv"), encoding="cp932", newline="") as f:
            original = [line.rstrip("\r\n").split(",") for line in f][4:]
        check(rows[0] == ["修正記録", "形式", "1"], f"the first line: {rows[0]}")
        for row in rows:
            check(row[0] in KINDS, f"a line of no known kind: {row}")
        facts = {(r[0], r[1]): r[2] for r in rows if r[0] in ("元のファイル", "保存したファイル")}
        for who, name in (("元のファイル", "元.csv"), ("保存したファイル", "保存.csv")):
            path = os.path.join(folder, name)
            check(facts[(who, "パス")] == path, f"{who}: path {facts[(who, 'パス')]}")
            with open(path, "rb") as f:
                content = f.read()
            check(facts[(who, "SHA-256")] == hashlib.sha256(content).hexdigest(), f"{who}: SHA-256")
            check(facts[(who, "大きさ")] == str(len(content)), f"{who}: size")
        summary = [r for r in rows if r[0] == "概要"]
        check([r[1:5] for r in summary] == [["1", "1", "温度1", "℃"], ["2", "2", "圧力2", "kPa"], ["3", "3", "流量3", "L/min"]],
              f"the summary's channels: {summary}")
        check([len(r) for r in summary] == [12] * 3, "the summary's fields")
        changes = [r for r in rows if r[0] == "変更"]
        check(changes[0][3:] == ["入力", "2", "5", "5", "1", ' "q" ', 'ばらつき, "確認済み"\n次の行'],
              f"the first change: {changes[0]}")
        check(changes[1][4] == "" and changes[2][9] == "スパイク", f"the other changes: {changes[1:]}")
        values = [r for r in rows if r[0] == "値"]
        check(all(len(r) == 6 for r in values), "a value line of other than 6 fields")
        check(["値", "5", "5", "2", original[4][1], ' "q" '] in values, "the typed value")
        deleted = [r for r in rows if r[0] == "削除"]
        check([r[1] for r in deleted] == ["9", "10"], f"the deleted data: {deleted}")
        check(original[8][0] == '"x" say', "the original's data 9")
        for r in deleted:  # as loaded, also where a value was typed before the row went
            line = original[int(r[1]) - 1]
            check(r[2:4] == ["", ""] and r[4:] == line, f"deleted data {r[1]}: {r[4:]} against {line}")
        end = [r for r in rows if r[0] == "終わり"]
        check(end == [["終わり", str(len(values)), "2", "0"]], f"the last line: {end}")
    print(f"correction record read by csv (cp932): {len(rows)} lines, every field in place")


if __name__ == "__main__":
    main()
