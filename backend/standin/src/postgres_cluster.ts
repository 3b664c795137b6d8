// A throw-away PostgreSQL 15 cluster from Debian's server binaries: made in a temporary folder,
// listening on a free loopback port only, removed on stop. PostgreSQL refuses to run as root, so
// a root caller runs the server as the `postgres` user. Every connection needs a password
// (scram-sha-256, the cluster's only method): the superuser's and the login roles' passwords are
// random at each start and known only to this process, so no other account of the machine gets in.
import pg from "pg";
import { randomToken } from "./encoding.ts";

const binDir = Deno.env.get("VARNELO_PG_BINDIR") ?? "/usr/lib/postgresql/15/bin";
const runsAsRoot = Deno.uid() === 0;

export class PostgresCluster {
  private readonly passwords = new Map<string, string>();

  private constructor(readonly folder: string, readonly port: number) {}

  get dataDir() {
    return `${this.folder}/data`;
  }

  get superuserUrl() {
    return this.urlFor("postgres");
  }

  /** The address of a role; with its password once the role has one here. */
  urlFor(role: string) {
    const password = this.passwords.get(role);
    const credentials = password === undefined ? role : `${role}:${encodeURIComponent(password)}`;
    return `postgres://${credentials}@127.0.0.1:${this.port}/postgres`;
  }

  /** Gives a login role a new random password and keeps it for urlFor. */
  async setPassword(role: string) {
    const password = randomToken(40);
    const client = new pg.Client({ connectionString: this.superuserUrl });
    await client.connect();
    try {
      await client.query(`alter role ${pg.escapeIdentifier(role)} password ${pg.escapeLiteral(password)}`);
    } finally {
      await client.end();
    }
    this.passwords.set(role, password);
  }

  static async start(): Promise<PostgresCluster> {
    const folder = await Deno.makeTempDir({ prefix: "varnelo-standin-pg-" });
    if (runsAsRoot) await run("chown", ["postgres:postgres", folder]);
    let cluster = new PostgresCluster(folder, 0);
    const superuserPassword = randomToken(40);
    try {
      // initdb reads the superuser's password from a file: readable by the server's account only,
      // and gone as soon as initdb is done.
      const passwordFile = `${folder}/superuser-password`;
      await Deno.writeTextFile(passwordFile, `${superuserPassword}\n`, { mode: 0o600 });
      try {
        if (runsAsRoot) await run("chown", ["postgres:postgres", passwordFile]);
        await cluster.pg("initdb", [
          "-D",
          cluster.dataDir,
          "-U",
          "postgres",
          "--auth=scram-sha-256",
          `--pwfile=${passwordFile}`,
          "-E",
          "UTF8",
          "--locale=C",
          "--no-sync",
        ]);
      } finally {
        await Deno.remove(passwordFile).catch(() => {});
      }
      // The free port may be taken between our look and the server's bind: then try another.
      for (let attempt = 1;; attempt++) {
        cluster = new PostgresCluster(folder, freePort());
        cluster.passwords.set("postgres", superuserPassword);
        try {
          await cluster.startServer();
          return cluster;
        } catch (error) {
          if (attempt === 3) throw error;
        }
      }
    } catch (error) {
      await cluster.stop();
      throw error;
    }
  }

  private async startServer() {
    const options = [
      `-p ${this.port}`,
      "-c listen_addresses=127.0.0.1",
      "-c unix_socket_directories=''",
      "-c password_encryption=scram-sha-256",
      "-c fsync=off",
      "-c synchronous_commit=off",
      "-c full_page_writes=off",
      "-c max_connections=200",
    ].join(" ");
    await this.pg("pg_ctl", [
      "-D",
      this.dataDir,
      "-l",
      `${this.folder}/server.log`,
      "-o",
      options,
      "-w",
      "-t",
      "30",
      "start",
    ]);
  }

  async stop() {
    try {
      await Deno.stat(`${this.dataDir}/postmaster.pid`);
      await this.pg("pg_ctl", ["-D", this.dataDir, "-m", "fast", "-w", "-t", "30", "stop"]);
    } catch (error) {
      if (!(error instanceof Deno.errors.NotFound)) throw error;
    } finally {
      await Deno.remove(this.folder, { recursive: true }).catch(() => {});
    }
  }

  private pg(tool: string, args: string[]) {
    const path = `${binDir}/${tool}`;
    return runsAsRoot ? run("runuser", ["-u", "postgres", "--", path, ...args]) : run(path, args);
  }
}

function freePort(): number {
  const listener = Deno.listen({ hostname: "127.0.0.1", port: 0 });
  const port = (listener.addr as Deno.NetAddr).port;
  listener.close();
  return port;
}

async function run(command: string, args: string[]) {
  const output = await new Deno.Command(command, { args, stdout: "piped", stderr: "piped" }).output();
  if (!output.success) {
    const text = new TextDecoder().decode(output.stderr) + new TextDecoder().decode(output.stdout);
    throw new Error(`${command} ${args[0] ?? ""} failed: ${text.trim()}`);
  }
}
