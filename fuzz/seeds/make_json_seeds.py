#!/usr/bin/env python3
"""Writes the hand-made seeds of the JSON fuzz targets into fuzz/corpus/.

Run from the repository root: fuzz/seeds/make_json_seeds.py. Seeds are named
after what they show; the campaign later adds inputs named by their SHA-1.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "corpus")


def write(target, name, value, raw=False):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    text = value if raw else json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    with open(os.path.join(folder, "seed-" + name), "wb") as out:
        out.write(data)


def fixture(name):
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", name), encoding="utf-8") as f:
        return json.load(f)


LAYOUT_58 = fixture("part_label_58x40.json")
LAYOUT_100 = fixture("part_label_100x70.json")
SMALL = {
    "w": 30, "h": 20,
    "prims": [
        {"t": "text", "x": 15, "y": 10, "s": "Деталь 1", "size": 3, "bold": True, "anchor": "middle"},
        {"t": "text", "x": 29, "y": 2, "s": "end", "size": 2, "anchor": "end", "rot": 90},
        {"t": "line", "x1": 0, "y1": 0, "x2": 30, "y2": 20, "w": 0.3, "dash": True},
        {"t": "rect", "x": 1, "y": 1, "w": 5, "h": 4, "lw": 0.5},
        {"t": "rect", "x": 8, "y": 1, "w": 1, "h": 4, "fill": True, "k": "bar"},
        {"t": "circle", "x": 20, "y": 15, "r": 3, "lw": 0.4},
        {"t": "circle", "x": 25, "y": 15, "r": 1, "fill": True},
        {"t": "poly", "pts": [[2, 18], [6, 19], [4, 12]], "fill": True},
        {"t": "poly", "pts": [[10, 18], [14, 19], [12, 12], [11, 19]]},
    ],
    "compact": True, "module": 0.25,
    "codes": {"bar": {"x": 2, "y": 2, "w": 14, "h": 3, "module": 0.25, "data": "A1234"},
              "qr": {"x": 20, "y": 2, "size": 8, "n": 21, "data": "https://x/?p=A1234"}},
}


def layout_seeds():
    write("layout", "part-label-58x40", LAYOUT_58)
    write("layout", "part-label-100x70", LAYOUT_100)
    write("layout", "every-primitive", SMALL)
    write("layout", "two-on-a4", [SMALL, LAYOUT_58])
    write("layout", "no-codes", {"w": 58, "h": 40, "prims": [{"t": "text", "x": 2, "y": 30, "s": "Деталь", "size": 4}]})
    write("layout", "turned-texts", {"w": 40, "h": 40, "prims": [
        {"t": "text", "x": 20, "y": 20, "s": "0°", "size": 3},
        {"t": "text", "x": 20, "y": 20, "s": "90°", "size": 3, "rot": 90},
        {"t": "text", "x": 20, "y": 20, "s": "180°", "size": 3, "rot": 180},
        {"t": "text", "x": 20, "y": 20, "s": "270°", "size": 3, "rot": 270}]})


SAMPLE_PART = {
    "order": "153", "pos": 3, "total": 12, "piece": 1, "qty": 2,
    "part": "Боковина", "L": 720, "W": 560, "T": 16,
    "material": "ЛДСП", "item": "Шкаф", "itemNo": 1, "client": "Иванов", "date": "13.12",
    "sheets": [3, 4], "route": ["saw", "edge", "drill", "assembly"],
    "edges": {"L1": {"name": "Кромка ПВХ 2×19", "thickness": 2, "color": "#ccc"}, "L2": None,
              "W1": {"name": "Edge 0.4", "thickness": 0.4, "color": "#ccc"}},
    "holes": [{"side": "A", "x": 22, "y": 100, "d": 35, "depth": 12, "through": False, "kind": "hinge"},
              {"side": "B", "x": 50, "y": 40, "d": 5, "depth": 10, "through": False, "kind": "shelf_pin"},
              {"side": "L2", "x": 100, "y": 8, "d": 8, "depth": 30, "through": False, "kind": "dowel"},
              {"side": "W1", "x": 60, "y": 8, "d": 8, "depth": 30, "through": False, "kind": "confirmat"}],
    "grain": True, "barcode": "A1234", "qr": "https://kamuro.ru/kamuro/app/?p=A1234", "code": "A1234",
}


def part_label_seeds():
    write("part_label", "sample-58x40", dict(SAMPLE_PART, size="58x40"))
    write("part_label", "sample-100x70-300dpi", dict(SAMPLE_PART, size="100x70", profile={"dpi": 300}, copies=2))
    write("part_label", "face-b-turned", dict(SAMPLE_PART, face="B", redo=True, profile={"rotate90": True}))
    write("part_label", "square-offsets", dict(SAMPLE_PART, L=600, W=598, orient={"square": True},
                                               profile={"offsetX": 1.5, "offsetY": -1, "rotate180": True}))
    write("part_label", "sheet-map-invert", dict(
        SAMPLE_PART, spot={"sheet": 2, "idx": 5, "of": 9, "map": {"L": 2800, "W": 2070, "me": 1, "rects": [
            {"x": 0, "y": 0, "w": 720, "h": 560}, {"x": 724, "y": 0, "w": 720, "h": 560}]}},
        profile={"invert": True, "raster": True}))
    write("part_label", "compact-free", dict(SAMPLE_PART, size="30x20", orient={"free": True}, order=2024))
    write("part_label", "escape-data", dict(SAMPLE_PART, barcode="A^XZ~\\[L]_1", qr="p=\"^XA\\[R]\"\n_x"))


def sample_config():
    return {
        "printers": [
            {"id": "win", "name": "Склад", "conn": {"kind": "windows", "target": "Xprinter"},
             "profile": {"lang": "zpl", "dpi": 203}},
            {"id": "net", "name": "Сеть", "conn": {"kind": "tcp", "target": "10.0.0.5:9100"},
             "profile": {"lang": "tspl", "dpi": 300, "rotate90": True}},
            {"id": "dir", "name": "Папка", "conn": {"kind": "file", "target": "C:\\labels"},
             "profile": {"lang": "ezpl", "invert": 1}},
            {"id": "pdf", "name": "PDF", "conn": {"kind": "pdf", "target": ""}, "pdfPages": "a4"},
        ],
        "machines": [
            {"id": "cnc", "name": "Раскрой", "folder": "D:\\cnc", "types": ["NC", "g-code", "MPR.X"], "station": "cnc"},
            {"id": "nofolder", "name": "Пресс", "folder": ""},
        ],
        "station": "saw",
    }


def config_seeds():
    write("config", "sample", sample_config())
    write("config", "bad-ids-and-kinds", {
        "printers": [{"id": "a b"}, {"id": "x" * 25}, {"id": "ok", "conn": {"kind": "serial"}, "name": ""},
                     {"id": "p", "conn": {"kind": "tcp"}, "pdfPages": "a4"}, 5, None],
        "machines": [{"id": "m", "name": " " * 70, "folder": "  D:\\x  ", "types": ["ABCDEFGHIJ", "- -", 7]}],
        "station": "Saw"})
    write("config", "profile-edges", {"lang": "zpl", "dpi": 600, "darkness": 20, "speed": 0, "gap": -1,
                                      "offsetX": 2.5, "offsetY": -30, "rotate180": "yes", "rotate90": [],
                                      "raster": {}, "invert": 0})
    write("config", "fifteen-printers", {"printers": [{"id": "p%d" % i} for i in range(15)]})
    write("config", "long-texts", {"printers": [{"id": "t", "name": "😀" * 40, "conn": {"kind": "file",
                                                 "target": "a" * 299 + "😀"}}]})


def label_job(job_id, target, layouts, copies=1, test=False):
    payload = {"layouts": layouts, "copies": copies}
    if test:
        payload["test"] = True
    return {"id": job_id, "kind": "labels", "target": target, "title": "Заказ 12", "by": "Мастер",
            "at": "2026-12-13T09:00:00.000Z", "payload": payload}


def files_job(job_id, target, files):
    return {"id": job_id, "kind": "files", "target": target, "title": "Программы", "by": "Технолог",
            "at": "2026-12-13T09:00:00.000Z", "payload": {"files": files}}


def answer(jobs, **extra):
    body = {"device": {"name": "ПК у пилы", "config": sample_config()},
            "workspace": {"name": "Цех", "codeTemplate": "{order:4}x{part:3}x{qty}", "labelSize": "58x40"},
            "supportWa": "+7 900 000-00-00", "jobs": jobs}
    body.update(extra)
    return json.dumps(body, ensure_ascii=False, separators=(",", ":"))


def poll_answer_seeds():
    small = {"w": 58, "h": 40, "prims": [{"t": "text", "x": 2, "y": 30, "s": "Деталь 1", "size": 4}]}
    write("poll_answer", "label-job-per-printer", answer([
        label_job("j1", "win", [small], copies=2), label_job("j2", "net", [small]),
        label_job("j3", "dir", [small], test=True), label_job("j4", "pdf", [small, small])]), raw=True)
    write("poll_answer", "part-label-to-zpl", answer([label_job("j1", "win", [LAYOUT_58])]), raw=True)
    write("poll_answer", "files-jobs", answer([
        files_job("f1", "cnc", [{"name": "A.nc", "data": "RzAgWDAK"}, {"name": "..\\b.nc", "data": "RzEK"}]),
        files_job("f2", "nofolder", [{"name": "c.nc", "data": "RzIK"}]),
        files_job("f3", "cnc", [{"name": "A.nc", "data": "not base64"}]),
        {"id": 77, "kind": "paint", "target": "cnc", "payload": {}}]), raw=True)
    write("poll_answer", "sent-again-and-acked",
          answer([label_job("j1", "win", [small]), files_job("f1", "cnc", [{"name": "A.nc", "data": "RzAK"}])])
          + "\n@poll\n" + answer([label_job("j1", "win", [small])], acked=["j1"])
          + "\n@poll\n" + answer([files_job("f1", "cnc", [{"name": "A.nc", "data": "RzEK"}])], acked=["f1", 5]),
          raw=True)
    write("poll_answer", "no-config-then-not-json", json.dumps({"jobs": [label_job("j9", "win", [small])]})
          + "\n@poll\n<html>502</html>\n@poll\n{}", raw=True)
    write("poll_answer", "bad-payloads", answer([
        label_job("b1", "win", [{"w": 0, "h": 40, "prims": []}]), label_job("b2", "nope", [small]),
        {"id": "b3", "kind": "labels", "target": "win", "payload": {"layouts": "x", "copies": -3}},
        label_job("b4", "win", [dict(small, codes={"bar": {"x": 1, "y": 1, "w": 10, "h": 3, "module": 0.2,
                                                            "data": "Ж"}})])]), raw=True)


def poll_answer_parse_seeds():
    # Each answer of the poll_answer seeds on its own.
    folder = os.path.join(ROOT, "poll_answer")
    for name in sorted(os.listdir(folder)):
        if not name.startswith("seed-"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            answers = f.read().split(b"\n@poll\n")
        for i, body in enumerate(answers):
            suffix = "" if len(answers) == 1 else "-" + str(i + 1)
            write("poll_answer_parse", name[len("seed-"):] + suffix, body, raw=True)


def state_load_seeds():
    link = {"server": "https://portal.test/kamuro/app/", "deviceId": "d1", "deviceName": "ПК у пилы",
            "workspace": {"name": "Цех"}}
    journal = [
        {"id": "j3", "kind": "labels", "target": "win", "targetName": "Склад", "title": "Заказ 12", "by": "Мастер",
         "sentAt": "2026-12-13T09:00:00.000Z", "status": "working", "detail": "", "at": "2026-12-13T09:00:01.000Z",
         "test": False, "lang": "zpl", "dpi": 203},
        {"id": "f2", "kind": "files", "target": "cnc", "targetName": "Раскрой", "status": "working", "detail": "",
         "at": "2026-12-13T09:00:00.000Z", "test": False},
        {"id": "f1", "kind": "files", "target": "cnc", "targetName": "Раскрой", "status": "failed",
         "detail": "В папке станка уже есть файлы", "at": "2026-12-13T08:00:00.000Z", "test": False,
         "conflicts": [{"path": "D:\\cnc\\A.nc", "dir": "D:\\cnc", "name": "A.nc", "sha": "0" * 64}]},
        {"id": 5, "kind": "labels", "target": "pdf", "targetName": "PDF", "status": "done", "detail": "1 этикетка",
         "at": "2026-12-13T07:00:00.000Z", "test": True, "uncertain": False, "kept": True},
    ]
    acks = [{"id": "f1", "ok": False, "detail": "В папке станка уже есть файлы", "at": "2026-12-13T08:00:00.000Z"},
            {"id": "5", "ok": True, "detail": "1 этикетка", "at": "2026-12-13T07:00:00.000Z", "uncertain": True}]
    scans = [{"clientId": "c1", "raw": "0153x003x1", "action": "done", "at": "2026-12-13T06:00:00.000Z"}]
    config = {"config": dict(sample_config(), printers=sample_config()["printers"] + [
        {"id": "odd", "conn": {"kind": "serial"}}]), "workspace": {"name": "Цех", "labelSize": "58x40"}}
    sections = [("link", link), ("secret", "d1.secret-key"), ("journal", journal), ("acks", acks),
                ("scans", scans), ("prints", {"5": "XlhBXlha"}), ("written", {"d:\\cnc\\a.nc": "a" * 64}),
                ("allowed", {"d:\\cnc\\b.nc": "b" * 64}), ("supportWa", "+7 900 000-00-00"), ("config", config)]

    def text(sections):
        return "\n".join("@" + name + "\n" + (value if isinstance(value, str) and name == "secret"
                                               else json.dumps(value, ensure_ascii=False))
                         for name, value in sections)

    write("state_load", "every-key", text(sections), raw=True)
    write("state_load", "link-without-secret", text([s for s in sections if s[0] != "secret"]), raw=True)
    write("state_load", "damaged", "@link\n{\"server\":\n@journal\n[{\"id\":1,\"status\":\"working\"},7,"
          "{\"id\":null}]\n@acks\n{}\n@prints\n[\"x\"]\n@config\n{\"config\":[],\"workspace\":3}\n"
          "@supportWa\n".encode() + b"\xff\xfe", raw=True)


def host_command_seeds():
    def lines(*commands):
        return "\n".join(name + ("" if args is None else " " + json.dumps(args, ensure_ascii=False))
                         for name, args in commands)

    write("host_command", "files", lines(
        ("write_file", {"dir": "", "name": "A.nc", "data": "RzAgWDAK"}),
        ("read_file", {"dir": "", "name": "A.nc"}),
        ("file_digest", {"dir": "", "name": "A.nc"}), ("file_digest", {"dir": "", "name": "none.nc"}),
        ("write_file", {"dir": "/", "name": ".hidden", "data": "QQ=="}),
        ("write_file", {"dir": "", "name": "b.nc", "data": "QQ="}),
        ("read_file", {"dir": "missing", "name": "A.nc"}),
        ("check_dir", {"dir": ""}), ("check_dir", {"dir": "nowhere"}),
        ("open_path", {"path": "a.pdf"}), ("reveal", {"path": "/x/y.pdf"})), raw=True)
    write("host_command", "state-and-secret", lines(
        ("state_write", {"name": "journal", "text": "[]"}), ("state_read", {"name": "journal"}),
        ("state_write", {"name": "bad name", "text": "x"}), ("state_read", {"name": "none"}),
        ("secret_set", {"value": "d1.key"}), ("secret_get", None), ("secret_set", {"value": None}),
        ("secret_get", {})), raw=True)
    write("host_command", "transports", lines(
        ("host_info", None), ("list_printers", {}),
        ("print_raw", {"printer": "Xprinter", "data": "XlhBXlha", "title": "Заказ"}),
        ("tcp_send", {"host": "10.0.0.5", "port": 9100, "data": "XlhBXlha"}),
        ("tcp_send", {"host": "h", "port": 9100.5, "data": ""}),
        ("open_support", {"wa": "+7 900 000-00-00", "text": "Помогите"}),
        ("open_support", {"wa": "12", "text": ""})), raw=True)
    write("host_command", "wrong-arguments", "nope {}\nprint_raw []\nwrite_file {\"dir\":\"\\u0000\"}\n"
          "tcp_send {\"host\":\"h\",\"port\":-1,\"data\":\"\"}\nstate_read not json", raw=True)


def base64_pbm_seeds():
    write("base64_pbm", "base64-three", "QUJD", raw=True)
    write("base64_pbm", "base64-padded", "QUI=", raw=True)
    write("base64_pbm", "base64-bad-last", "QUJ=", raw=True)
    write("base64_pbm", "pbm-8x2", b"P4\n8 2\n\x80\x01", raw=True)


layout_seeds()
part_label_seeds()
config_seeds()
poll_answer_seeds()
poll_answer_parse_seeds()
state_load_seeds()
host_command_seeds()
base64_pbm_seeds()
