// One realtime WebSocket: Phoenix channel framing (vsn 1.0.0 objects or 2.0.0 arrays), heartbeat,
// postgres_changes joins with their filters, the channel's token and its refresh, leave and close.
import { type Claims, JwtError, type PlatformKeys } from "./keys.ts";

export interface Message {
  topic: string;
  event: string;
  payload: any;
  ref: string | null;
  join_ref?: string | null;
}

export interface Filter {
  column: string;
  operator: "eq" | "neq" | "lt" | "lte" | "gt" | "gte" | "in";
  values: string[];
}

export interface Binding {
  id: number;
  event: string;
  schema: string;
  table: string;
  filter?: string;
  parsedFilters: Filter[];
}

export interface Channel {
  topic: string;
  joinRef: string | null;
  claims: Claims;
  bindings: Binding[];
  expiryTimer?: ReturnType<typeof setTimeout>;
}

/** What the socket needs to know of the database when a channel joins. */
export interface JoinChecks {
  /** Published tables matching a binding's schema and table ("*" allowed), with their columns. */
  publishedTables(schema: string, table: string): Promise<{ schema: string; table: string; columns: string[] }[]>;
}

const idleTimeoutMs = 60_000;
const operators = new Set(["eq", "neq", "lt", "lte", "gt", "gte", "in"]);
let nextBindingId = 1;

export class RealtimeSocket {
  readonly channels = new Map<string, Channel>();
  private lastSeen = Date.now();
  private readonly idleTimer: ReturnType<typeof setInterval>;

  constructor(
    private readonly socket: WebSocket,
    private readonly version: "1.0.0" | "2.0.0",
    private readonly keyRole: "anon" | "service_role",
    private readonly keys: PlatformKeys,
    private readonly checks: JoinChecks,
    private readonly onClose: () => void,
  ) {
    socket.onmessage = (event) => this.receive(event.data);
    socket.onclose = () => this.closed();
    this.idleTimer = setInterval(() => {
      if (Date.now() - this.lastSeen > idleTimeoutMs) socket.close(1000, "idle");
    }, 5_000);
  }

  send(message: Message) {
    if (this.socket.readyState !== WebSocket.OPEN) return;
    const { topic, event, payload, ref } = message;
    this.socket.send(
      JSON.stringify(
        this.version === "2.0.0"
          ? [message.join_ref ?? null, ref, topic, event, payload]
          : { topic, event, payload, ref },
      ),
    );
  }

  close() {
    this.socket.close(1000, "closed by the server");
  }

  private closed() {
    clearInterval(this.idleTimer);
    for (const channel of this.channels.values()) clearTimeout(channel.expiryTimer);
    this.channels.clear();
    this.onClose();
  }

  private async receive(data: unknown) {
    this.lastSeen = Date.now();
    let message: Message;
    try {
      if (typeof data !== "string") return; // binary broadcast frames: not served
      const parsed = JSON.parse(data);
      message = Array.isArray(parsed)
        ? { join_ref: parsed[0], ref: parsed[1], topic: parsed[2], event: parsed[3], payload: parsed[4] ?? {} }
        : { ...parsed, payload: parsed.payload ?? {} };
    } catch {
      return;
    }
    const reply = (status: "ok" | "error", response: unknown) =>
      this.send({
        topic: message.topic,
        event: "phx_reply",
        payload: { status, response },
        ref: message.ref,
        join_ref: message.join_ref,
      });

    if (message.topic === "phoenix" && message.event === "heartbeat") return reply("ok", {});
    if (message.event === "phx_join") return await this.join(message, reply);
    const channel = this.channels.get(message.topic);
    if (!channel) return reply("error", { reason: "unmatched topic" });
    if (message.event === "phx_leave") {
      reply("ok", {});
      return this.closeChannel(channel);
    }
    if (message.event === "access_token") return await this.refreshToken(channel, message.payload?.access_token);
  }

  private async join(message: Message, reply: (status: "ok" | "error", response: unknown) => void) {
    const name = message.topic.startsWith("realtime:") ? message.topic.slice("realtime:".length) : "";
    if (name === "" || name === "realtime") return reply("error", { reason: "Invalid topic" });
    const old = this.channels.get(message.topic);
    if (old) this.closeChannel(old);

    let claims: Claims;
    try {
      claims = await this.claimsOf(message.payload?.access_token);
    } catch (error) {
      if (!(error instanceof JwtError)) throw error;
      const code = error.expired ? "InvalidJWTToken" : "MalformedJWT";
      return reply("error", { reason: `${code}: ${error.message}` });
    }
    const requested: any[] = Array.isArray(message.payload?.config?.postgres_changes)
      ? message.payload.config.postgres_changes
      : [];
    const problems: string[] = [];
    const bindings: Binding[] = [];
    for (const entry of requested) {
      const binding: Binding = {
        id: nextBindingId++,
        event: String(entry?.event ?? "*"),
        schema: String(entry?.schema ?? ""),
        table: String(entry?.table ?? "*"),
        parsedFilters: [],
      };
      if (typeof entry?.filter === "string") binding.filter = entry.filter;
      try {
        binding.parsedFilters = await this.parseFilters(binding);
      } catch (error) {
        problems.push((error as Error).message);
      }
      bindings.push(binding);
    }
    const channel: Channel = { topic: message.topic, joinRef: message.join_ref ?? message.ref, claims, bindings };
    this.channels.set(message.topic, channel);
    this.watchExpiry(channel);
    reply("ok", {
      postgres_changes: bindings.map(({ id, event, schema, table, filter }) =>
        filter === undefined ? { id, event, schema, table } : { id, event, schema, table, filter }
      ),
    });
    if (bindings.length > 0) {
      this.system(
        channel,
        "postgres_changes",
        problems.length === 0 ? "ok" : "error",
        problems.length === 0
          ? "Subscribed to PostgreSQL"
          : `Unable to subscribe to changes with given parameters. Please check Realtime is enabled for the given connect parameters: [${
            problems.join("; ")
          }]`,
      );
    }
  }

  private async parseFilters(binding: Binding): Promise<Filter[]> {
    if (!["*", "INSERT", "UPDATE", "DELETE"].includes(binding.event)) throw new Error(`event ${binding.event}`);
    const tables = await this.checks.publishedTables(binding.schema, binding.table);
    if (tables.length === 0) throw new Error(`schema: ${binding.schema}, table: ${binding.table}`);
    if (!binding.filter) return [];
    if (binding.event === "DELETE") throw new Error("filters on DELETE events are not supported");
    return binding.filter.split(",").map((expression) => {
      const match = /^([^=]+)=(\w+)\.(.*)$/.exec(expression);
      if (!match || !operators.has(match[2])) throw new Error(`filter ${expression}`);
      const [, column, operator, value] = match;
      if (!tables.every((t) => t.columns.includes(column))) throw new Error(`column ${column}`);
      const values = operator === "in" ? value.replace(/^\(|\)$/g, "").split(",").map((v) => v.trim()) : [value];
      if (values.length > 100) throw new Error("at most 100 values in in.()");
      return { column, operator: operator as Filter["operator"], values };
    });
  }

  /** The channel's claims: a user token, or the socket's key role for none or an sb_ value. */
  private async claimsOf(token: unknown): Promise<Claims> {
    if (typeof token !== "string" || token === "" || token.startsWith("sb_")) return { role: this.keyRole };
    return await this.keys.verify(token);
  }

  private async refreshToken(channel: Channel, token: unknown) {
    if (typeof token !== "string" || token.startsWith("sb_")) return;
    try {
      channel.claims = await this.keys.verify(token);
      this.watchExpiry(channel);
    } catch (error) {
      if (!(error instanceof JwtError)) throw error;
      this.system(channel, "system", "error", error.message);
      this.closeChannel(channel);
    }
  }

  /** When the channel's token expires, the channel is told and closed. */
  private watchExpiry(channel: Channel) {
    clearTimeout(channel.expiryTimer);
    if (typeof channel.claims.exp !== "number") return;
    const remaining = channel.claims.exp * 1000 - Date.now();
    channel.expiryTimer = setTimeout(() => {
      this.system(channel, "system", "error", "Token has expired 0 seconds ago");
      this.closeChannel(channel);
    }, Math.min(Math.max(remaining, 0), 2 ** 31 - 1));
  }

  private system(channel: Channel, extension: string, status: "ok" | "error", text: string) {
    this.send({
      topic: channel.topic,
      event: "system",
      ref: null,
      payload: { extension, status, message: text, channel: channel.topic.slice("realtime:".length) },
    });
  }

  private closeChannel(channel: Channel) {
    clearTimeout(channel.expiryTimer);
    this.channels.delete(channel.topic);
    this.send({
      topic: channel.topic,
      event: "phx_close",
      payload: {},
      ref: channel.joinRef,
      join_ref: channel.joinRef,
    });
  }
}
