// The stand-in of the hosted backend, for development and tests only:
//   deno run -A src/main.ts [--state-file PATH]
// starts a throw-away PostgreSQL with the platform bootstrap and our migrations, serves the
// platform's HTTPS and WebSocket surface on 127.0.0.1, prints one JSON line
// {"url","publishableKey","serviceKey","caFile"} and serves until SIGINT or SIGTERM.
// --state-file also writes that object with the database addresses (passwords included, so the
// file is readable by this account only), for the policy tests.
import { authService } from "./auth.ts";
import { Catalogue } from "./catalogue.ts";
import { ChangeFeed } from "./change_feed.ts";
import { Database } from "./database.ts";
import { Faults } from "./faults.ts";
import { functionsService, setFunctionEnvironment, trustTestCa } from "./functions.ts";
import { gateway } from "./gateway.ts";
import { PlatformKeys } from "./keys.ts";
import type { Platform } from "./platform.ts";
import { PostgresCluster } from "./postgres_cluster.ts";
import { realtimeService } from "./realtime.ts";
import { loadSchema } from "./schema_loader.ts";
import { restService } from "./rest.ts";
import { standinApi } from "./standin_api.ts";
import { storageService } from "./storage.ts";
import { ensureTestCertificates } from "./tls.ts";

const stateFile = optionValue("--state-file");
const startedAt = performance.now();

const tls = await ensureTestCertificates();
trustTestCa(tls.caFile);
const cluster = await PostgresCluster.start();
const filesDir = await Deno.makeTempDir({ prefix: "varnelo-standin-files-" });
let db: Database | null = null;
let feed: ChangeFeed | null = null;
let server: Deno.HttpServer | null = null;

async function shutdown(code: number) {
  await server?.shutdown().catch(() => {});
  await feed?.stop().catch(() => {});
  await db?.end().catch(() => {});
  await cluster.stop();
  await Deno.remove(filesDir, { recursive: true }).catch(() => {});
  Deno.exit(code);
}

try {
  await loadSchema(cluster.superuserUrl);
  await cluster.setPassword("authenticator");
  db = new Database(cluster.urlFor("authenticator"), cluster.superuserUrl);
  feed = await ChangeFeed.start(cluster.superuserUrl);
  const keys = new PlatformKeys();
  const faults = new Faults();

  const listening = Promise.withResolvers<number>();
  const platform: Platform = { url: "", keys, db, filesDir };
  server = Deno.serve(
    {
      hostname: "127.0.0.1",
      port: 0,
      cert: await Deno.readTextFile(tls.certFile),
      key: await Deno.readTextFile(tls.keyFile),
      onListen: ({ port }) => listening.resolve(port),
    },
    gateway(platform, {
      auth: authService(),
      rest: restService(Catalogue.load(db.admin)),
      storage: storageService,
      realtime: realtimeService(platform, feed, faults),
      functions: functionsService,
      standin: standinApi(faults),
    }, faults),
  );
  platform.url = `https://127.0.0.1:${await listening.promise}`;
  setFunctionEnvironment(platform);

  const announced = {
    url: platform.url,
    publishableKey: keys.publishableKey,
    serviceKey: keys.serviceKey,
    caFile: tls.caFile,
  };
  console.log(JSON.stringify(announced));
  if (stateFile) {
    await Deno.writeTextFile(
      stateFile,
      JSON.stringify({
        ...announced,
        pid: Deno.pid,
        dataDir: cluster.dataDir,
        databaseUrl: cluster.urlFor("authenticator"),
        adminDatabaseUrl: cluster.superuserUrl,
        startSeconds: (performance.now() - startedAt) / 1000,
      }),
      // It holds the database passwords and the service key: for this account only.
      { mode: 0o600 },
    );
  }
  for (const signal of ["SIGINT", "SIGTERM"] as const) Deno.addSignalListener(signal, () => shutdown(0));
  // A crash must not leave the cluster running either.
  globalThis.addEventListener("unhandledrejection", (event) => {
    event.preventDefault();
    console.error("stand-in stopped on an unexpected error:", event.reason);
    shutdown(1);
  });
} catch (error) {
  console.error("stand-in failed to start:", error);
  await shutdown(1);
}

function optionValue(name: string): string | undefined {
  const index = Deno.args.indexOf(name);
  return index >= 0 ? Deno.args[index + 1] : undefined;
}
