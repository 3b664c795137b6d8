// Connections to the cluster. Request work runs as `authenticator` inside one transaction that has
// switched to the caller's role and carries the caller's claims, so row-level security decides
// what the request sees; the `postgres` pool serves the platform's own bookkeeping (auth users,
// change feed) and never runs anything a request spelled.
import pg from "pg";
import type { Claims } from "./keys.ts";

export type Client = pg.PoolClient;
export const apiRoles = ["anon", "authenticated", "service_role"] as const;

// JSON stays text for timestamps so that they reach clients as PostgreSQL writes them.
pg.types.setTypeParser(1184, (value: string) => value); // timestamptz
pg.types.setTypeParser(1114, (value: string) => value); // timestamp
pg.types.setTypeParser(20, (value: string) => Number(value)); // int8

export class Database {
  readonly api: pg.Pool;
  readonly admin: pg.Pool;

  constructor(apiUrl: string, adminUrl: string) {
    this.api = new pg.Pool({ connectionString: apiUrl, max: 40 });
    this.admin = new pg.Pool({ connectionString: adminUrl, max: 8 });
  }

  /** Runs work in one transaction as the claims' role with the claims visible to SQL. */
  async asCaller<T>(
    claims: Claims,
    work: (client: Client) => Promise<T>,
    request?: { method: string; path: string },
  ): Promise<T> {
    if (!(apiRoles as readonly string[]).includes(claims.role)) {
      throw new Error(`role ${claims.role} is not an API role`);
    }
    const client = await this.api.connect();
    try {
      await client.query("begin");
      await client.query(
        `select set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true),
                set_config('request.jwt.claim.role', $3, true), set_config('request.method', $4, true),
                set_config('request.path', $5, true), set_config('role', $3, true)`,
        [JSON.stringify(claims), claims.sub ?? "", claims.role, request?.method ?? "", request?.path ?? ""],
      );
      const result = await work(client);
      await client.query("commit");
      return result;
    } catch (error) {
      await client.query("rollback").catch(() => {});
      throw error;
    } finally {
      client.release();
    }
  }

  async end() {
    await Promise.all([this.api.end(), this.admin.end()]);
  }
}
