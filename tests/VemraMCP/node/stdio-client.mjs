// The real MCP client against the real bridge: the official TypeScript SDK
// starts `vemra --mcp` over stdio, and the bridge reaches a test-only server
// process (one stub tool) on the assistant socket of a private home folder.
//
// Environment: VEMRA_EXECUTABLE (the vemra program), VEMRA_STUB_SERVER (the
// stub server program). Prints one line per check and "N passed, N failed".
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const vemra = process.env.VEMRA_EXECUTABLE;
const stubServer = process.env.VEMRA_STUB_SERVER;
assert.ok(vemra && stubServer, "VEMRA_EXECUTABLE and VEMRA_STUB_SERVER must be set");

// A private home: the application's settings turn assistant access on, and the
// socket lives in its folder under the XDG data home.
const home = mkdtempSync(join(tmpdir(), "vemra-mcp-client-"));
const env = {
  HOME: home,
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_DATA_HOME: join(home, "share"),
  XDG_CACHE_HOME: join(home, "cache"),
  XDG_STATE_HOME: join(home, "state"),
  PATH: process.env.PATH ?? "/usr/bin:/bin",
  ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "detect_leaks=0",
  UBSAN_OPTIONS: process.env.UBSAN_OPTIONS ?? "print_stacktrace=1",
};
mkdirSync(join(env.XDG_CONFIG_HOME, "velquarisoft"), { recursive: true });
writeFileSync(join(env.XDG_CONFIG_HOME, "velquarisoft", "Vemra.conf"), "[General]\nassistants.enabled=true\n");
const socketPath = join(env.XDG_DATA_HOME, "com.velquarisoft.Vemra", "mcp.sock");

const server = spawn(stubServer, [socketPath], { env, stdio: ["pipe", "pipe", "inherit"] });
// However this script ends, the stub server and the private home go with it.
process.on("exit", () => {
  if (server.exitCode === null && server.signalCode === null) server.kill("SIGKILL");
  rmSync(home, { recursive: true, force: true });
});
await new Promise((resolve, reject) => {
  let output = "";
  server.stdout.on("data", (chunk) => {
    output += chunk;
    if (output.includes("ready\n")) resolve();
  });
  server.on("exit", (code) => reject(new Error(`the stub server ended early (${code})`)));
});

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

const client = new Client({ name: "vemra-test-client", version: "1.0.0" });
const transport = new StdioClientTransport({ command: vemra, args: ["--mcp"], env, stderr: "inherit" });

await check("initialize through the bridge", async () => {
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: "vemra", title: "Vemra", version: "0-stub" });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.equal(client.getInstructions(), "Stub server for tests.");
});

await check("tools/list", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools, [
    {
      name: "echo",
      title: "Echo",
      description: "Gives back the text it is sent, with its length.",
      inputSchema: {
        type: "object",
        properties: { text: { type: "string", description: "Any text." } },
        required: ["text"],
      },
      annotations: { title: "Echo", readOnlyHint: true, destructiveHint: false, openWorldHint: false },
    },
  ]);
});

await check("tools/call", async () => {
  const result = await client.callTool({ name: "echo", arguments: { text: "h\u00e9llo/" } });
  assert.deepEqual(result, { content: [{ type: "text", text: '{"length":6,"text":"h\u00e9llo/"}' }], isError: false });
});

await check("a tool's own failure is a result", async () => {
  const result = await client.callTool({ name: "echo", arguments: {} });
  assert.deepEqual(result, { content: [{ type: "text", text: "Pass the text as text." }], isError: true });
});

await check("an unknown tool is a protocol error", async () => {
  await assert.rejects(client.callTool({ name: "nope", arguments: {} }), (error) => {
    assert.ok(error instanceof McpError);
    assert.equal(error.code, -32602);
    assert.match(error.message, /Unknown tool: nope/);
    return true;
  });
});

await check("ping", async () => {
  assert.deepEqual(await client.ping(), {});
});

await client.close();
server.stdin.end();
await once(server, "exit");

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
