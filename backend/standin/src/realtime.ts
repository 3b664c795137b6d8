// /realtime/v1/websocket: the sockets, and each committed change sent to the channels whose
// bindings match it and whose caller may see the row. Deletes go as the platform sends them: no
// row-level security check (the row is gone), filters judged on the old row's replica identity
// only (the primary key unless the table keeps full old rows; a filter on any other column never
// matches), and with row-level security on, an old record of the primary key alone.
import type { Change, ChangeFeed } from "./change_feed.ts";
import { apiKeyOf } from "./gateway.ts";
import { json } from "./http.ts";
import type { Faults } from "./faults.ts";
import type { Platform } from "./platform.ts";
import { type Binding, type Filter, RealtimeSocket } from "./realtime_socket.ts";
import { RowVisibility } from "./row_visibility.ts";

export function realtimeService(platform: Platform, feed: ChangeFeed, faults: Faults) {
  const sockets = new Set<RealtimeSocket>();
  const visibility = new RowVisibility(platform.db);
  const checks = {
    async publishedTables(schema: string, table: string) {
      const { rows } = await platform.db.admin.query(
        `select schemaname as schema, tablename as table, attnames::text[] as columns from pg_publication_tables
          where pubname = 'supabase_realtime' and ($1 = '*' or schemaname = $1) and ($2 = '*' or tablename = $2)`,
        [schema, table],
      );
      return rows;
    },
  };

  faults.onDropSockets(() => {
    for (const socket of sockets) socket.close();
  });

  feed.onChange(async (change) => {
    const rules = await visibility.tableRules(change.schema, change.table);
    const keyOnly = (r: Record<string, unknown>) => Object.fromEntries(rules.primaryKey.map((k) => [k, r[k]]));
    // What the write-ahead log tells of a deleted row: its replica identity.
    const filtered = change.type === "DELETE"
      ? (rules.replicaFull ? change.oldRecord! : keyOnly(change.oldRecord!))
      : change.record!;
    for (const socket of sockets) {
      for (const channel of socket.channels.values()) {
        const ids = channel.bindings.filter((b) => matches(b, change, filtered)).map((b) => b.id);
        if (ids.length === 0) continue;
        const seen = change.type === "DELETE"
          ? await visibility.selectable(channel.claims, change.schema, change.table)
          : await visibility.visible(channel.claims, change.schema, change.table, change.record!);
        if (!seen) continue;
        const data: Record<string, unknown> = {
          schema: change.schema,
          table: change.table,
          commit_timestamp: change.commitTimestamp,
          type: change.type,
          columns: rules.columns,
          errors: null,
        };
        if (change.record) data.record = change.record;
        // The old row shows only its key, unless the table keeps full old rows; a deleted row of a
        // table under row-level security shows its key whatever the table keeps.
        if (change.oldRecord) {
          data.old_record = rules.replicaFull && (change.type === "UPDATE" || !rules.rowSecurity)
            ? change.oldRecord
            : keyOnly(change.oldRecord);
        }
        socket.send({ topic: channel.topic, event: "postgres_changes", payload: { ids, data }, ref: null });
      }
    }
  });

  return (request: Request, path: string): Promise<Response> => {
    if (path !== "/realtime/v1/websocket") return Promise.resolve(json({ message: "Not found" }, 404));
    if (request.headers.get("upgrade")?.toLowerCase() !== "websocket") {
      return Promise.resolve(json({ error: "Expected a WebSocket upgrade" }, 400));
    }
    if (faults.socketsRefused()) return Promise.resolve(json({ error: "Realtime is unavailable" }, 503));
    const version = new URL(request.url).searchParams.get("vsn") ?? "1.0.0";
    if (version !== "1.0.0" && version !== "2.0.0") {
      return Promise.resolve(json({ error: `Unsupported vsn ${version}` }, 400));
    }
    const keyRole = platform.keys.roleOfKey(apiKeyOf(request) ?? "")!;
    const { socket, response } = Deno.upgradeWebSocket(request);
    const realtimeSocket: RealtimeSocket = new RealtimeSocket(
      socket,
      version,
      keyRole,
      platform.keys,
      checks,
      () => sockets.delete(realtimeSocket),
    );
    sockets.add(realtimeSocket);
    return Promise.resolve(response);
  };
}

/** Whether the binding takes the change; its filters are judged on row (for a delete, what is known of it). */
function matches(binding: Binding, change: Change, row: Record<string, unknown>): boolean {
  if (binding.schema !== "*" && binding.schema !== change.schema) return false;
  if (binding.table !== "*" && binding.table !== change.table) return false;
  if (binding.event !== "*" && binding.event !== change.type) return false;
  return binding.parsedFilters.every((filter) =>
    Object.hasOwn(row, filter.column) && passes(filter, row[filter.column])
  );
}

function passes(filter: Filter, value: unknown): boolean {
  const text = value === null || value === undefined ? "null" : String(value);
  const compare = (other: string) => {
    const a = Number(text), b = Number(other);
    return Number.isFinite(a) && Number.isFinite(b) && text !== "" && other !== "" ? a - b : text.localeCompare(other);
  };
  switch (filter.operator) {
    case "eq":
      return compare(filter.values[0]) === 0;
    case "neq":
      return compare(filter.values[0]) !== 0;
    case "lt":
      return compare(filter.values[0]) < 0;
    case "lte":
      return compare(filter.values[0]) <= 0;
    case "gt":
      return compare(filter.values[0]) > 0;
    case "gte":
      return compare(filter.values[0]) >= 0;
    case "in":
      return filter.values.some((v) => compare(v) === 0);
  }
}
