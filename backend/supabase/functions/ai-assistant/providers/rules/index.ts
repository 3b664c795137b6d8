// The rules provider: the grammar of our own, for installations without an outside service, for
// the tests, and when the outside service fails.
import type { Command, Provider } from "../types.ts";
import { texts } from "./outcome.ts";
import { answerTurn } from "./questions.ts";

export const rulesProvider: Provider = {
  name: "rules",
  answer(command: Command) {
    return Promise.resolve(answerRules(command));
  },
};

export function answerRules(command: Command): Record<string, unknown> {
  const outcome = answerTurn(command);
  switch (outcome.kind) {
    case "actions":
      return { reply: outcome.reply, actions: outcome.actions };
    case "question":
      return { reply: "", actions: [], question: outcome.question, options: outcome.options };
    case "reply":
      return { reply: outcome.reply, actions: [] };
    case "unknown":
      return { reply: texts.unknown, actions: [] };
  }
}

/** Whether the rules made something of the command (more than "not understood"). */
export function understood(reply: Record<string, unknown>): boolean {
  return reply.reply !== texts.unknown;
}
