// The real MCP client against the running application. The official TypeScript
// SDK starts `vemra --mcp`; the bridge reaches the application that
// RunningAppClientTests.cpp started with a seeded store and the fake App Store.
//
// Environment: VEMRA_EXECUTABLE, VEMRA_EXPECTED_VERSION, and the HOME and XDG
// folders of that application. Prints one line per check and "N passed, N failed".
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";

const vemra = process.env.VEMRA_EXECUTABLE;
assert.ok(vemra, "VEMRA_EXECUTABLE must be set");

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAILED - ${name}: ${error?.stack ?? error}`);
  }
}

const client = new Client({ name: "vemra-app-test-client", version: "1.0.0" });
const transport = new StdioClientTransport({ command: vemra, args: ["--mcp"], env: process.env, stderr: "inherit" });

// A tool's result: the JSON of its one text, after checking it is no error.
async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120_000 });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  assert.equal(result.isError, false, result.content[0].text);
  return JSON.parse(result.content[0].text);
}
async function failure(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, true);
  return result.content[0].text;
}
const isoTime = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/;

const appID = {
  type: "integer",
  description: "App Store id of a tracked app, from list_apps. Optional when only one app is tracked.",
};
const market = {
  type: "string",
  description: 'Two-letter storefront code, e.g. "us". Defaults to the app\'s first market.',
};
const terms = {
  type: "array",
  items: { type: "string" },
  minItems: 1,
  maxItems: 10,
  description: "Search terms, at most 10.",
};
const annotations = (title, readOnly) => ({
  title,
  readOnlyHint: readOnly,
  destructiveHint: false,
  openWorldHint: !readOnly,
});
const expectedTools = [
  {
    name: "list_apps",
    title: "List tracked apps",
    description: "The apps Vemra tracks, with their markets, keyword counts, open suggestions.",
    inputSchema: { type: "object", properties: {} },
    annotations: annotations("List tracked apps", true),
  },
  {
    name: "get_rankings",
    title: "Get keyword rankings",
    description:
      "Current App Store search position of every tracked keyword of one app, with the change over one and seven " +
      "days, popularity and difficulty.",
    inputSchema: { type: "object", properties: { app_id: appID, market } },
    annotations: annotations("Get keyword rankings", true),
  },
  {
    name: "get_keyword_history",
    title: "Get ranking history",
    description: "Day-by-day positions of one tracked keyword.",
    inputSchema: {
      type: "object",
      properties: {
        app_id: appID,
        term: { type: "string", description: "The search term." },
        market,
        days: { type: "integer", minimum: 1, maximum: 365, description: "How far back. Default 30." },
      },
      required: ["term"],
    },
    annotations: annotations("Get ranking history", true),
  },
  {
    name: "get_rank_changes",
    title: "Get rank changes",
    description:
      "Notable movements of one app's keywords, newest first: entering or leaving the top 10 or 50, dropping out, " +
      "big moves.",
    inputSchema: {
      type: "object",
      properties: {
        app_id: appID,
        days: { type: "integer", minimum: 1, maximum: 90, description: "How far back. Default 7." },
      },
    },
    annotations: annotations("Get rank changes", true),
  },
  {
    name: "get_suggestions",
    title: "Get keyword suggestions",
    description:
      "Keyword ideas Vemra found for an app and has not tracked yet, best first, with popularity, difficulty and the " +
      "app's own position where measured.",
    inputSchema: {
      type: "object",
      properties: {
        app_id: appID,
        market,
        limit: { type: "integer", minimum: 1, maximum: 100, description: "Default 20." },
      },
    },
    annotations: annotations("Get keyword suggestions", true),
  },
  {
    name: "track_keywords",
    title: "Track keywords",
    description:
      "Starts tracking search terms for an app in one market and checks their current position right away.",
    inputSchema: { type: "object", properties: { app_id: appID, terms, market }, required: ["terms"] },
    annotations: annotations("Track keywords", false),
  },
  {
    name: "refresh_rankings",
    title: "Refresh rankings",
    description:
      "Checks the current App Store position of every active keyword of one app, or of all apps when app_id is " +
      "omitted and several are tracked.",
    inputSchema: { type: "object", properties: { app_id: appID } },
    annotations: annotations("Refresh rankings", false),
  },
  {
    name: "check_keywords",
    title: "Check keywords",
    description:
      "Measures popularity, difficulty and the app's own position for search terms without tracking them. They " +
      "appear in Vemra's Research tab.",
    inputSchema: { type: "object", properties: { app_id: appID, terms, market }, required: ["terms"] },
    annotations: annotations("Check keywords", false),
  },
  {
    name: "discover_keywords",
    title: "Discover keywords",
    description:
      "Asks App Store autocomplete for new keyword ideas around the app, or around one seed term, and returns the " +
      "best suggestions.",
    inputSchema: {
      type: "object",
      properties: {
        app_id: appID,
        market,
        seed: { type: "string", description: 'Optional term to search around, e.g. "film camera".' },
      },
    },
    annotations: annotations("Discover keywords", false),
  },
];

await check("initialize through the bridge", async () => {
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), {
    name: "vemra",
    title: "Vemra",
    version: process.env.VEMRA_EXPECTED_VERSION,
  });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  const instructions = client.getInstructions();
  assert.match(instructions, /^Vemra tracks where the user's own iOS apps rank in App Store search/);
  assert.match(instructions, /per keyword and per market, on this computer\. Start with list_apps;/);
  assert.doesNotMatch(instructions, /Mac/);
});

await check("tools/list: the nine tools, their schemas and annotations", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools, expectedTools);
});

await check("list_apps", async () => {
  const listed = await call("list_apps");
  assert.deepEqual(listed, {
    apps: [
      {
        app_id: 1001,
        name: "Photo Lab",
        developer: "Lab Dev",
        subtitle: null,
        markets: ["us", "de"],
        keywords: 3,
        paused_keywords: 1,
        open_suggestions: 2,
      },
      {
        app_id: 2002,
        name: "Night Sky",
        developer: "Sky Dev",
        subtitle: "Stars at night",
        markets: ["us"],
        keywords: 0,
        paused_keywords: 0,
        open_suggestions: 0,
      },
    ],
    last_full_refresh: null,
  });
});

await check("get_rankings: the app must be named when several are tracked", async () => {
  assert.equal(
    await failure("get_rankings"),
    "Several apps are tracked; pass app_id. Tracked: Photo Lab (1001), Night Sky (2002).",
  );
  assert.equal(
    await failure("get_rankings", { app_id: 1001, market: "FR" }),
    'Photo Lab is tracked in us, de, not "FR". The user adds markets in Vemra.',
  );
});

await check("get_rankings", async () => {
  const rankings = await call("get_rankings", { app_id: "1001" });
  assert.deepEqual(rankings.app, { app_id: 1001, name: "Photo Lab" });
  assert.deepEqual(
    rankings.keywords.map((k) => [k.term, k.market, k.position, k.change_1d, k.change_7d, k.paused]),
    [
      ["filters", "de", 4, null, null, false],
      ["photo editor", "us", 12, 3, 8, false],
      ["collage", "us", null, null, null, true],
    ],
  );
  assert.match(rankings.keywords[1].checked_at, isoTime);
  assert.equal(rankings.keywords[2].checked_at, null);
  const german = await call("get_rankings", { app_id: 1001, market: "DE" });
  assert.deepEqual(german.keywords.map((k) => k.term), ["filters"]);
});

await check("get_keyword_history", async () => {
  const history = await call("get_keyword_history", { app_id: 1001, term: "  Photo  Editor ", days: 7 });
  assert.equal(history.days, 7);
  assert.equal(history.series.length, 1);
  assert.equal(history.series[0].term, "photo editor");
  assert.equal(history.series[0].market, "us");
  assert.deepEqual(history.series[0].points.map((p) => p.position), [15, 12]);
  const all = await call("get_keyword_history", { app_id: 1001, term: "photo editor", days: 400 });
  assert.equal(all.days, 400);
  assert.deepEqual(all.series[0].points.map((p) => p.position), [20, 15, 12]);
  assert.equal(
    await failure("get_keyword_history", { app_id: 1001, term: "video", market: "de" }),
    'Photo Lab does not track "video" in de. get_rankings lists the tracked keywords.',
  );
});

await check("get_rank_changes", async () => {
  const week = await call("get_rank_changes", { app_id: 1001 });
  assert.equal(week.days, 7);
  assert.deepEqual(
    week.changes.map((c) => [c.term, c.market, c.kind, c.from, c.to]),
    [
      ["filters", "de", "entered_top_10", null, 4],
      ["photo editor", "us", "moved", 20, 15],
    ],
  );
  const most = await call("get_rank_changes", { app_id: 1001, days: 365 });
  assert.equal(most.days, 90);
  assert.equal(most.changes.length, 3);
  assert.equal(most.changes[2].kind, "first_ranked");
});

await check("get_suggestions", async () => {
  const suggestions = await call("get_suggestions", { app_id: 1001 });
  assert.deepEqual(suggestions.suggestions, [
    {
      term: "photo collage",
      market: "us",
      score: 42.13,
      popularity: null,
      difficulty: null,
      app_position: null,
      measured: false,
      brand_like: false,
    },
    {
      term: "bildbearbeitung",
      market: "de",
      score: 30,
      popularity: null,
      difficulty: null,
      app_position: null,
      measured: false,
      brand_like: false,
    },
  ]);
  assert.equal((await call("get_suggestions", { app_id: 1001, limit: 0 })).suggestions.length, 1);
});

await check("track_keywords", async () => {
  const tracked = await call("track_keywords", {
    app_id: 1001,
    terms: ["Photo Editor", "night  camera"],
    market: "us",
  });
  assert.deepEqual(tracked.app, { app_id: 1001, name: "Photo Lab" });
  assert.equal(tracked.market, "us");
  assert.deepEqual(tracked.already_tracked, ["photo editor"]);
  assert.equal(tracked.added.length, 1);
  assert.equal(tracked.added[0].term, "night camera");
  assert.equal(tracked.added[0].position, 2);
  assert.match(tracked.added[0].checked_at, isoTime);
  assert.equal(tracked.status, undefined);
  assert.equal(
    await failure("track_keywords", { app_id: 1001, terms: [" ", 7] }),
    "Pass at least one search term in terms.",
  );
});

await check("refresh_rankings", async () => {
  const refreshed = await call("refresh_rankings", { app_id: 1001 });
  assert.equal(refreshed.status, undefined);
  assert.equal(refreshed.apps.length, 1);
  assert.deepEqual(refreshed.apps[0].app, { app_id: 1001, name: "Photo Lab" });
  // Creation order; the paused keyword is not checked.
  assert.deepEqual(
    refreshed.apps[0].keywords.map((k) => [k.term, k.position]),
    [
      ["photo editor", 9],
      ["filters", 5],
      ["collage", null],
      ["night camera", 2],
    ],
  );
  assert.equal(refreshed.apps[0].keywords[0].change_7d, 11);
});

await check("check_keywords", async () => {
  const checked = await call("check_keywords", { app_id: 1001, terms: "Photo  Filters, retro" });
  assert.deepEqual(checked.app, { app_id: 1001, name: "Photo Lab" });
  assert.equal(checked.market, "us");
  assert.equal(checked.status, undefined);
  assert.deepEqual(
    checked.terms.map((t) => [t.term, t.market, t.measured, t.app_position]),
    [
      ["photo filters", "us", true, 7],
      ["retro", "us", true, 150],
    ],
  );
  for (const term of checked.terms) {
    assert.equal(typeof term.popularity, "number");
    assert.equal(typeof term.difficulty, "number");
  }
  // Stored as suggestions of the app, not as tracked keywords.
  const open = await call("get_suggestions", { app_id: 1001, market: "us", limit: 100 });
  assert.ok(open.suggestions.some((s) => s.term === "photo filters" && s.app_position === 7));
  const rankings = await call("get_rankings", { app_id: 1001 });
  assert.ok(!rankings.keywords.some((k) => k.term === "photo filters"));
  assert.equal(
    await failure("check_keywords", { app_id: 1001, terms: ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"] }),
    "At most 10 terms per call; split the list.",
  );
});

await check("discover_keywords", async () => {
  const around = await call("discover_keywords", { app_id: 1001, seed: "  Film  CAMERA " });
  assert.deepEqual(around.app, { app_id: 1001, name: "Photo Lab" });
  assert.equal(around.market, "us");
  assert.equal(around.status, undefined);
  assert.equal(around.warning, undefined);
  assert.ok(around.suggestions.length <= 20);
  assert.ok(around.suggestions.every((s) => s.market === "us"));
  const found = around.suggestions.map((s) => s.term);
  assert.ok(found.includes("film camera app"), found.join(", "));

  const whole = await call("discover_keywords", { app_id: 2002 });
  assert.deepEqual(whole.app, { app_id: 2002, name: "Night Sky" });
  assert.equal(whole.market, "us");
  assert.equal(whole.status, undefined);
  assert.ok(Array.isArray(whole.suggestions) && whole.suggestions.length <= 20);
  assert.equal(
    await failure("discover_keywords", { app_id: 2002, market: "de" }),
    'Night Sky is tracked in us, not "de". The user adds markets in Vemra.',
  );
});

await check("ping", async () => {
  assert.deepEqual(await client.ping(), {});
});

await client.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
