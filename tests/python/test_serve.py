"""kelvor serve's JSON API over HTTP (http.client): the listing, x*f bit for bit
as kelvor.Set.xfx, bands as kelvor.band of the members' values, refusals of
paths outside the set directories, bad parameters, the cache of open sets,
answers under concurrent requests, and the command itself."""

import http.client
import json
import os
import re
import signal
import struct
import subprocess
import threading
import unittest
import urllib.parse

import numpy as np

import kelvor
from kelvor import serve
from support import PYTHON, TempDir, mkset


def same_bits(answer, expected):
    """JSON numbers (None for NaN) against an array, bit for bit."""
    expected = np.asarray(expected, dtype=float)
    got = np.array([np.nan if v is None else float(v) for v in np.ravel(answer)])
    if got.shape != expected.ravel().shape:
        return False
    both = np.isnan(got) & np.isnan(expected.ravel())
    return bool(np.all(both | (got.view(np.int64) == expected.ravel().view(np.int64))))


class Client:
    def __init__(self, port):
        self.port = port

    def raw(self, path, method="GET", host=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            c.putrequest(method, path, skip_host=True)
            c.putheader("Host", host or f"127.0.0.1:{self.port}")
            c.endheaders()
            r = c.getresponse()
            return r.status, r.getheader("Content-Type"), r.read().decode()
        finally:
            c.close()

    def get(self, endpoint, **params):
        status, kind, body = self.raw(f"{endpoint}?{urllib.parse.urlencode(params)}"
                                      if params else endpoint)
        self.last_body = body
        return status, json.loads(body) if kind == "application/json" else body


class Fixture(unittest.TestCase):
    """Sets of several families and error types in two directories, with files
    and links that must not be served, and a server on them."""
    open_sets = 2  # the test itself opens a set beside the server's

    @classmethod
    def setUpClass(cls):
        cls.dir = TempDir()
        top, other, outside = (cls.dir.file(d) for d in ("sets", "more", "outside"))
        for d in (top, other, outside, os.path.join(top, "sub")):
            os.makedirs(d)
        cls.paths = {
            "hessian": mkset(top, "mstw", "hessian.set", members=4),
            "odd": mkset(top, "mstw", "odd.set", members=3),  # made hessian below
            "replicas": mkset(top, "nnpdf10", "replicas.set", members=5),
            "photon": mkset(top, "mrstqed", "photon.set", members=2),
            "symm": mkset(os.path.join(top, "sub"), "h1", "symm.set", members=3),
            "central": mkset(other, "param", "central.set", members=0),
            "many": mkset(other, "param", "many.set", members=300),
        }
        cls.names = {"hessian": "0/hessian.set", "odd": "0/odd.set",
                     "replicas": "0/replicas.set", "photon": "0/photon.set",
                     "symm": "0/sub/symm.set", "central": "1/central.set", "many": "1/many.set"}
        with open(cls.paths["odd"], encoding="utf-8") as f:
            text = f.read()
        cls.dir.write("sets/odd.set", re.sub(r"(?m)^errors: \w+", "errors: hessian", text))
        cls.dir.write("sets/broken.set", "KELVOR-SET 1\nname: B\nbackend: h1\nq2fit: 1 2\nsection\n")
        cls.dir.write("sets/notes.txt", "not a set\n")
        outside_set = mkset(outside, "h1", "outside.set", members=0)
        os.symlink(outside_set, os.path.join(top, "link_out.set"))
        os.symlink(outside, os.path.join(top, "dir_out"))
        os.symlink(cls.paths["hessian"], os.path.join(top, "sub", "link_in.set"))
        cls.server = serve.Server([top, other], open_sets=cls.open_sets, log_requests=False)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.client = Client(cls.server.server_address[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.thread.join()
        cls.dir.cleanup()

    def get(self, endpoint, **params):
        return self.client.get(endpoint, **params)

    def ok(self, endpoint, **params):
        status, answer = self.get(endpoint, **params)
        self.assertEqual(status, 200, self.client.last_body[:300])
        return answer


class Listing(Fixture):
    def test_sets_of_both_directories(self):
        answer = self.ok("/api/sets")
        self.assertEqual(answer["directories"], [self.dir.file("sets"), self.dir.file("more")])
        self.assertEqual(answer["flavours"], list(kelvor.FLAVOURS) + ["photon"])
        entries = {e["set"]: e for e in answer["sets"]}
        # no text file, no link leading out (file or directory)
        self.assertEqual(sorted(entries), sorted(list(self.names.values())
                                                 + ["0/broken.set", "0/sub/link_in.set"]))
        for key, name in self.names.items():
            with self.subTest(set=name), kelvor.Set(self.paths[key]) as s:
                e = entries[name]
                self.assertEqual((e["set_name"], e["family"], e["members"], e["errors"],
                                  e["errors_cl"], e["description"], e["has_photon"]),
                                 (s.name, s.family, s.members, s.errors, s.errors_cl,
                                  s.description, s.has_photon))
                self.assertEqual((tuple(e["x_range"]), tuple(e["q2_range"])),
                                 (s.x_range, s.q2_range))
                self.assertEqual(e["path"], os.path.realpath(self.paths[key]))
        self.assertIn(f"{self.dir.file('sets/broken.set')}:4:", entries["0/broken.set"]["error"])
        self.assertEqual(entries["0/sub/link_in.set"]["family"], "mstw")


class Values(Fixture):
    def test_xfx_bit_for_bit_with_17_digits(self):
        for key in ("hessian", "replicas", "photon", "symm", "central"):
            with kelvor.Set(self.paths[key]) as s:
                (x0, x1), (q0, q1) = s.x_range, s.q2_range
                xs = np.concatenate([[x0, np.nextafter(x0, 1)], np.geomspace(x0, 1, 9)[1:-1],
                                     [0.3, 1.0 / 3.0, x1]])
                Qs = np.sqrt([q0, 10 * q0, min(q1, 1e8)])
                x, Q = (a.ravel() for a in np.meshgrid(xs, Qs))
                for member in range(s.members):
                    with self.subTest(set=key, member=member):
                        status, answer = self.get(
                            "/api/xfx", set=self.names[key], member=member,
                            x=",".join(repr(float(v)) for v in x),
                            Q=",".join(repr(float(v)) for v in Q))
                        body = self.client.last_body
                        self.assertEqual(status, 200, body[:300])
                        self.assertEqual((answer["set"], answer["name"], answer["member"]),
                                         (self.names[key], s.name, member))
                        self.assertTrue(same_bits(answer["x"], x) and same_bits(answer["Q"], Q))
                        self.assertTrue(same_bits(answer["xfx"], s.xfx(x, Q, member=member)))
                        if s.has_photon:
                            self.assertTrue(same_bits(answer["photon"],
                                                      s.photon(x, Q, member=member)))
                        else:
                            self.assertNotIn("photon", answer)
                        digits = [len(m.group(1).replace(".", "").lstrip("0"))
                                  for m in re.finditer(r"(?<![\w.])-?([\d.]+)(?:e[-+]\d+)?", body)]
                        self.assertLessEqual(max(digits), 17)
        # one Q for many x, and one x for many Q
        with kelvor.Set(self.paths["hessian"]) as s:
            answer = self.ok("/api/xfx", set=self.names["hessian"], x="0.1,0.2,0.5", Q="7")
            self.assertTrue(same_bits(answer["xfx"], s.xfx([0.1, 0.2, 0.5], 7.0)))
            answer = self.ok("/api/xfx", set=self.names["hessian"], x="0.1", Q="2,20")
            self.assertTrue(same_bits(answer["xfx"], s.xfx(0.1, [2.0, 20.0])))

    COMBINATIONS = [
        ("g", lambda f, p: f[..., 6]),
        ("u-ubar", lambda f, p: f[..., 8] - f[..., 4]),
        ("d / u", lambda f, p: f[..., 7] / f[..., 8]),
        ("-dbar+sbar-ubar", lambda f, p: -f[..., 5] + f[..., 3] - f[..., 4]),
        ("(s+sbar)/(ubar+dbar)", lambda f, p: (f[..., 9] + f[..., 3]) / (f[..., 4] + f[..., 5])),
    ]

    def expect(self, s, x, Q, combination, with_photon=False, **options):
        values = s.xfx_members(x, Q, photon=with_photon)
        f, p = values if with_photon else (values, None)
        with np.errstate(divide="ignore", invalid="ignore"):
            v = combination(f, p)
            return v[0], kelvor.band(v, s.errors, **options)

    def check_curve(self, answer, member0, b):
        self.assertTrue(same_bits(answer["member0"], member0))
        self.assertTrue(same_bits(answer["central"], b.central))
        self.assertTrue(same_bits(answer["lower"], b.lower))
        self.assertTrue(same_bits(answer["upper"], b.upper))

    def test_bands_of_every_error_type_and_combination(self):
        grid = np.geomspace(1e-4, 0.9, 40)
        for key in ("hessian", "replicas", "symm"):
            with kelvor.Set(self.paths[key]) as s:
                for text, combination in self.COMBINATIONS:
                    with self.subTest(set=key, flavour=text):
                        answer = self.ok("/api/curve", set=self.names[key], flavour=text, Q=50,
                                         min=1e-4, max=0.9, points=40)
                        self.assertEqual(answer["flavour"], text.replace(" ", ""))
                        self.assertEqual((answer["against"], answer["Q"], answer["errors"],
                                          answer["cl"]), ("x", 50, s.errors, s.errors_cl))
                        self.assertTrue(same_bits(answer["x"], grid))
                        self.check_curve(answer, *self.expect(s, grid, 50.0, combination))
        with kelvor.Set(self.paths["photon"]) as s:
            answer = self.ok("/api/curve", set=self.names["photon"], flavour="photon-g", Q=10,
                             min=1e-3, max=0.5, points=25)
            grid = np.geomspace(1e-3, 0.5, 25)
            self.check_curve(answer, *self.expect(s, grid, 10.0, lambda f, p: p - f[..., 6],
                                                  with_photon=True))

    def test_against_Q_spacing_confidence_level_and_symmetric(self):
        with kelvor.Set(self.paths["hessian"]) as s:
            answer = self.ok("/api/curve", set=self.names["hessian"], flavour="u", against="Q",
                             x=0.01, min=2, max=1000, points=30, spacing="linear", cl=90,
                             symmetric=1)
            grid = np.linspace(2.0, 1000.0, 30)
            self.assertTrue(same_bits(answer["Q"], grid))
            self.assertEqual((answer["x"], answer["cl"]), (0.01, 90))
            self.check_curve(answer, *self.expect(s, 0.01, grid, lambda f, p: f[..., 8],
                                                  symmetric=True,
                                                  scale=kelvor.cl_scale(s.errors_cl, 90)))

    def test_no_band(self):
        with kelvor.Set(self.paths["hessian"]) as s:
            for name, params in ((self.names["hessian"], {"band": 0}),
                                 (self.names["central"], {})):
                with self.subTest(set=name, **params):
                    answer = self.ok("/api/curve", set=name, flavour="g", Q=5, min=0.01,
                                     max=0.5, points=3, **params)
                    self.assertEqual([answer[k] for k in ("central", "lower", "upper", "cl")],
                                     [None] * 4)
            answer = self.ok("/api/curve", set=self.names["hessian"], flavour="g", Q=5,
                             min=0.01, max=0.5, points=3, band=0)
            self.assertTrue(same_bits(answer["member0"], s.xfx(np.geomspace(0.01, 0.5, 3), 5.0)
                                      [..., 6]))

    def test_faults_of_the_library(self):
        # an odd number of hessian error members; a set whose header does not read
        for name, text in ((self.names["odd"], "a hessian set has members in pairs"),
                           ("0/broken.set", f"{self.dir.file('sets/broken.set')}:4:")):
            with self.subTest(set=name):
                status, answer = self.get("/api/curve", set=name, flavour="g", Q=5, min=0.01,
                                          max=0.5, points=3)
                self.assertEqual(status, 422)
                self.assertIn(text, answer["error"])


class Refusals(Fixture):
    def test_set_names_that_lead_out(self):
        for name, status in [
            ("../outside/outside.set", 403), ("0/../outside/outside.set", 403),
            ("0/sub/../hessian.set", 403), ("0/./hessian.set", 403), ("0//hessian.set", 403),
            ("/etc/passwd", 403), ("0/" + self.dir.file("outside/outside.set"), 403),
            ("0/link_out.set", 403), ("0/dir_out/outside.set", 403), ("2/central.set", 403),
            ("x/hessian.set", 403), ("0", 403), ("0/notes.txt", 403), ("0/sub", 403),
            ("0/hessian.set\\..", 403), ("0/missing.set", 404),
        ]:
            for endpoint, params in (("/api/xfx", {"x": 0.1, "Q": 10}),
                                     ("/api/curve", {"flavour": "g", "Q": 10, "min": 0.1,
                                                     "max": 0.5})):
                with self.subTest(set=name, endpoint=endpoint):
                    got, answer = self.get(endpoint, set=name, **params)
                    self.assertEqual(got, status, answer)
                    self.assertIn("error", answer)
        self.assertEqual(self.get("/api/xfx", set="0/sub/link_in.set", x=0.1, Q=10)[0], 200)

    def test_paths_of_the_page_and_the_requests(self):
        cases = [
            ("/static/../serve.py", 403), ("/static/%2e%2e/serve.py", 403),
            ("/static/vendor/../../serve.py", 403), ("/static/package.json", 404),
            ("/static/package-lock.json", 404), ("/etc/passwd", 404), ("/serve.py", 404),
            ("/api/nothing", 404), ("/static/", 404), ("/api/sets?x=1", 400),
        ]
        for path, status in cases:
            with self.subTest(path=path):
                self.assertEqual(self.client.raw(path)[0], status)
        self.assertEqual(self.client.raw("/", host="attacker.example:80")[0], 403)
        self.assertEqual(self.client.raw("/api/sets", host="localhost:1")[0], 403)
        self.assertEqual(self.client.raw("/api/sets", method="POST")[0], 405)
        status, kind, body = self.client.raw("/")
        if self.server.static:  # a build with the page
            self.assertEqual((status, kind), (200, "text/html; charset=utf-8"))
            self.assertEqual(self.client.raw(f"/static/{serve.PLOT_LIBRARY}")[0], 200)
            # everything the page loads comes from this server
            self.assertEqual(re.findall(r'(?:src|href)="(?!/static/|data:)([^"]*)"', body), [])
        else:
            self.assertEqual(status, 503)

    def test_bad_parameters(self):
        h, m = self.names["hessian"], self.names["many"]
        xfx = {"set": h, "x": "0.1", "Q": "10"}
        curve = {"set": h, "flavour": "g", "Q": "10", "min": "0.01", "max": "0.5"}
        cases = [
            ("/api/xfx", {"x": "0"}, "outside"), ("/api/xfx", {"x": "-0.1"}, "outside"),
            ("/api/xfx", {"x": "1.5"}, "outside"), ("/api/xfx", {"x": "nan"}, "not a number"),
            ("/api/xfx", {"x": "inf"}, "not a number"), ("/api/xfx", {"x": "1e"}, "not a number"),
            ("/api/xfx", {"x": "1_0"}, "not a number"), ("/api/xfx", {"x": ""}, "not a number"),
            ("/api/xfx", {"x": "0.1,,0.2"}, "not a number"),
            ("/api/xfx", {"Q": "0"}, "outside"), ("/api/xfx", {"Q": "-5"}, "outside"),
            ("/api/xfx", {"Q": "1e30"}, "outside"), ("/api/xfx", {"Q": "1e999"}, "not a number"),
            ("/api/xfx", {"member": "-1"}, "not a whole number"),
            ("/api/xfx", {"member": "5"}, "outside 0 .. 4"),
            ("/api/xfx", {"member": "1.5"}, "not a whole number"),
            ("/api/xfx", {"set": None}, "'set' is missing"),
            ("/api/xfx", {"x": None}, "'x' is missing"),
            ("/api/xfx", {"extra": "1"}, "unknown parameter 'extra'"),
            ("/api/xfx", {"x": "0.1,0.2,0.3", "Q": "10,20"}, "x has 3 values and Q 2"),
            ("/api/xfx", {"x": ",".join(["1"] * 1001)}, "1001 values"),
            ("/api/curve", {"flavour": ""}, "1 to 80 characters"),
            ("/api/curve", {"flavour": "zz"}, "expected a flavour"),
            ("/api/curve", {"flavour": "u-"}, "found the end"),
            ("/api/curve", {"flavour": "u++d"}, "expected a flavour"),
            ("/api/curve", {"flavour": "(u+d"}, "a ( without its )"),
            ("/api/curve", {"flavour": "u/d/s"}, "unexpected '/'"),
            ("/api/curve", {"flavour": "u*2"}, "unexpected '*2'"),
            ("/api/curve", {"flavour": "u ubar"}, "%2B"),
            ("/api/curve", {"flavour": "u+" * 40 + "d"}, "1 to 80 characters"),
            ("/api/curve", {"set": self.names["symm"], "flavour": "photon"},
             "has no photon density"),
            ("/api/curve", {"against": "y"}, "against is x or Q"),
            ("/api/curve", {"Q": None}, "'Q' is missing"),
            ("/api/curve", {"against": "Q", "x": "0.1"}, "'Q' has no use against Q"),
            ("/api/curve", {"min": "0.5"}, "must be below max"),
            ("/api/curve", {"points": "1"}, "outside 2 .. 1000"),
            ("/api/curve", {"points": "1001"}, "outside 2 .. 1000"),
            ("/api/curve", {"points": "many"}, "not a whole number"),
            ("/api/curve", {"spacing": "cubic"}, "spacing is log or linear"),
            ("/api/curve", {"band": "2"}, "band is 0 or 1"),
            ("/api/curve", {"cl": "100"}, "outside 0 .. 100"),
            ("/api/curve", {"cl": "0"}, "outside 0 .. 100"),
            ("/api/curve", {"set": m, "points": "900"}, "301 members x 900 points"),
        ]
        for endpoint, change, text in cases:
            params = dict(xfx if endpoint == "/api/xfx" else curve)
            params.update(change)
            params = {k: v for k, v in params.items() if v is not None}
            with self.subTest(endpoint=endpoint, **change):
                status, answer = self.get(endpoint, **params)
                self.assertEqual(status, 400, self.client.last_body[:300])
                self.assertIn(text, answer["error"])
        for query, status in ((f"set={h}&set={h}&x=0.1&Q=10", 400), ("x=" + "1" * 5000, 414),
                              ("x=%ff&Q=1&set=" + h, 400), ("&".join(["a=1"] * 40), 400)):
            with self.subTest(query=query[:40]):
                self.assertEqual(self.client.raw("/api/xfx?" + query)[0], status)
        # the many-member set answers a request of fewer points
        self.assertEqual(self.get("/api/curve", **dict(curve, set=m, points="800"))[0], 200)


class Cache(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()

    def tearDown(self):
        self.dir.cleanup()

    def test_least_recently_used_is_closed_and_changed_files_reopened(self):
        a, b, c = (mkset(self.dir.path, "h1", f"{n}.set", members=2) for n in "abc")
        cache = serve.SetCache(limit=2)
        try:
            sa, sb = cache.get(a), cache.get(b)
            self.assertIs(cache.get(a), sa)
            sc = cache.get(c)
            self.assertEqual(cache.paths(), [a, c])
            with self.assertRaisesRegex(kelvor.Error, "closed"):
                sb.xfx(0.1, 10.0)
            self.assertEqual((sa.members, sc.members), (3, 3))
            mkset(self.dir.path, "h1", "a.set", members=4)  # rewritten: reopened
            sa2 = cache.get(a)
            self.assertIsNot(sa2, sa)
            self.assertEqual(sa2.members, 5)
            with self.assertRaisesRegex(kelvor.Error, "closed"):
                sa.xfx(0.1, 10.0)
            self.assertEqual(cache.paths(), [c, a])
        finally:
            cache.close()
        with self.assertRaisesRegex(kelvor.Error, "closed"):
            sc.xfx(0.1, 10.0)


class Concurrent(Fixture):
    open_sets = 1  # every request of another set closes one and opens another

    def test_concurrent_requests_answer_as_one_at_a_time(self):
        requests = [("/api/curve", dict(set=self.names[k], flavour=f, Q=20, min=1e-3, max=0.8,
                                        points=60))
                    for k in ("hessian", "replicas", "symm") for f in ("g", "d/u")]
        requests += [("/api/xfx", dict(set=self.names[k], x="0.01,0.1,0.5", Q="3,30,300",
                                       member=m)) for k, m in (("photon", 1), ("central", 0))]
        alone = []
        for endpoint, params in requests:
            self.ok(endpoint, **params)
            alone.append(self.client.last_body)
        answers = {}

        def worker(n):
            client = Client(self.client.port)
            for k in range(3):
                i = (n + k) % len(requests)
                client.get(requests[i][0], **requests[i][1])
                answers[(n, k)] = (i, client.last_body)

        threads = [threading.Thread(target=worker, args=(n,)) for n in range(12)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        self.assertEqual(len(answers), 36)
        for (n, k), (i, body) in answers.items():
            self.assertEqual(body, alone[i], f"request {requests[i]}")


class Json(unittest.TestCase):
    def test_every_double_reads_back(self):
        rng = np.random.default_rng(7)
        doubles = [struct.unpack("<d", rng.bytes(8))[0] for _ in range(2000)]
        doubles = [v for v in doubles if np.isfinite(v)]
        doubles += [0.1, 1 / 3, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0,
                    0.0, 1.0, 1e22, 123456789012345678.0]
        back = json.loads(serve.to_json(doubles))
        self.assertEqual(struct.pack(f"<{len(doubles)}d", *map(float, back)),
                         struct.pack(f"<{len(doubles)}d", *doubles))
        self.assertEqual(serve.to_json([0.1, 1.0, -0.0, 1e22]),
                         "[0.10000000000000001,1.0,-0.0,1e+22]")

    def test_other_values(self):
        value = {"a": [1, True, None, "q\"\u00e9\n"], "n": np.array([[0.5, np.nan], [np.inf, 2]]),
                 "t": (-np.inf,)}
        self.assertEqual(serve.to_json(value),
                         '{"a":[1,true,null,"q\\"\\u00e9\\n"],"n":[[0.5,null],[null,2.0]],'
                         '"t":[null]}')
        self.assertEqual(json.loads(serve.to_json(value))["a"], [1, True, None, "q\"\u00e9\n"])
        with self.assertRaises(TypeError):
            serve.to_json({1, 2})


class Command(unittest.TestCase):
    def setUp(self):
        self.dir = TempDir()
        mkset(self.dir.path, "h1", "a.set", members=2)

    def tearDown(self):
        self.dir.cleanup()

    def start(self, *args):
        return subprocess.Popen([PYTHON, "-m", "kelvor", "serve", *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def test_prints_its_url_first_and_serves_until_interrupted(self):
        p = self.start("--sets", self.dir.path)
        try:
            url = p.stdout.readline().strip()
            m = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/", url)
            self.assertIsNotNone(m, url)
            status, answer = Client(int(m.group(1))).get("/api/sets")
            self.assertEqual(status, 200)
            self.assertEqual([e["set"] for e in answer["sets"]], ["0/a.set"])
            # the port given
            q = self.start("--sets", self.dir.path, "--port", m.group(1))
            out, err = q.communicate(timeout=60)
            self.assertEqual(q.returncode, 1)
            self.assertEqual(out, "")
            self.assertIn(f"cannot listen on 127.0.0.1:{m.group(1)}", err)
        finally:
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 0, err)

    def test_bad_arguments(self):
        for args, status, text in ((["--sets", self.dir.file("none")], 1, "is not a directory"),
                                   (["--port", "70000"], 2, "expected a port 0..65535")):
            with self.subTest(args=args):
                p = self.start(*args)
                out, err = p.communicate(timeout=60)
                self.assertEqual((p.returncode, out), (status, ""))
                self.assertIn(text, err)


class Installed(unittest.TestCase):
    """cmake --install brings the page and its plotting library, of the version
    that web/package-lock.json pins, and the installed command serves them."""

    def test_installed_command_serves_the_page(self):
        cmake, build = os.environ.get("KELVOR_CMAKE"), os.environ.get("KELVOR_BUILD_DIR")
        if not cmake or not build:
            self.skipTest("KELVOR_CMAKE and KELVOR_BUILD_DIR name no build")
        if serve.PLOT_LIBRARY not in serve.static_files():
            self.skipTest("built without the page (KELVOR_SERVE_PAGE=OFF)")
        lock = os.path.join(os.path.dirname(__file__), "..", "..", "python", "kelvor", "web",
                            "package-lock.json")
        with open(lock, encoding="utf-8") as f:
            version = json.load(f)["packages"]["node_modules/uplot"]["version"]
        d = TempDir()
        try:
            prefix = d.file("prefix")
            subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                           capture_output=True)
            mkset(d.path, "h1", "a.set", members=1)
            env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            p = subprocess.Popen([os.path.join(prefix, "bin", "kelvor"), "serve", "--sets",
                                  d.path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, env=env)
            try:
                port = int(re.fullmatch(r"http://127\.0\.0\.1:(\d+)/",
                                        p.stdout.readline().strip()).group(1))
                client = Client(port)
                status, kind, body = client.raw("/")
                self.assertEqual((status, kind), (200, "text/html; charset=utf-8"))
                self.assertIn(f'src="/static/{serve.PLOT_LIBRARY}"', body)
                status, kind, body = client.raw(f"/static/{serve.PLOT_LIBRARY}")
                self.assertEqual(status, 200)
                self.assertTrue(body.startswith("/*!") and f"(v{version})" in body[:100])
                self.assertEqual(client.raw("/static/vendor/LICENSE")[0], 200)
                self.assertEqual(client.get("/api/sets")[1]["sets"][0]["set"], "0/a.set")
            finally:
                p.send_signal(signal.SIGINT)
                p.communicate(timeout=60)
        finally:
            d.cleanup()


if __name__ == "__main__":
    unittest.main()
