// Questions asked back and their answers. The program sends the open question back with the
// command that led to it ("previous"; after a second question the command is the first command,
// " • " and the first answer). The rules are deterministic, so the conversation is replayed: the
// first command is read again, each answer fills the piece its question asked for, and the last
// answer (this turn's text) fills the piece of the open question.
import type { Command } from "../types.ts";
import { read } from "./grammar.ts";
import * as words from "./lexicon.ts";
import { readAmount, startsAmount } from "./numbers.ts";
import { canonical, isKnown } from "./names.ts";
import { type Outcome, texts } from "./outcome.ts";
import { type Answers, Sentence, type Slot } from "./sentence.ts";
import { isNumber, isWord, joinWords } from "./text.ts";

export function answerTurn(command: Command): Outcome {
  const previous = command.previous;
  const alone = read(command);
  if (!previous || alone.kind === "actions") return alone;
  const [first, ...earlier] = previous.command.split(" • ");
  const replies = [...earlier, command.text];
  const answers: Answers = {};
  let outcome = read(command, answers, first);
  for (const [n, reply] of replies.entries()) {
    if (outcome.kind !== "question") break;
    const last = n === replies.length - 1;
    // The open question must be the one this replay asks; for a question of another provider
    // the answer is read together with its command.
    if (last && outcome.question !== previous.question) return together(command, first, replies, alone);
    if (isNo(command, reply)) return { kind: "reply", reply: texts.cancelled };
    const value = fill(outcome.slot, command, reply);
    if (value === undefined) return last ? outcome : alone;
    (answers as Record<Slot, unknown>)[outcome.slot] = value;
    outcome = read(command, answers, first);
  }
  if (outcome.kind === "unknown") return together(command, first, replies, alone);
  return outcome;
}

function together(command: Command, first: string, replies: string[], alone: Outcome): Outcome {
  const joined = read(command, {}, [first, ...replies].join(" "));
  return joined.kind === "actions" ? joined : alone;
}

function isNo(command: Command, reply: string): boolean {
  const s = new Sentence(command, {}, reply);
  return s.tokens.length <= 3 && words.noWords.has(s.key(0));
}

/** The piece an answer gives for a slot, or undefined when it gives none. */
export function fill(slot: Slot, command: Command, reply: string): Answers[Slot] {
  const s = new Sentence(command, {}, reply);
  const tokens = s.tokens;
  switch (slot) {
    case "direction": {
      if (s.has(words.weOwe)) return "we_owe";
      if (s.has(words.owedToUs)) return "owed_to_us";
      return undefined;
    }
    case "amount": {
      const at = tokens.findIndex((_, i) => startsAmount(tokens, i));
      return at < 0 ? undefined : readAmount(tokens, at, s.endsAmount)?.value;
    }
    case "row": {
      const number = tokens.find((t) => isNumber(t) && Number.isInteger(t.value) && t.value! >= 1 && t.value! <= 22);
      return number?.value;
    }
    case "currency": {
      const codes = command.context.currencies;
      for (let i = 0; i < tokens.length; i++) {
        const code = s.currencyAt(i);
        if (code && (!codes.length || codes.some((c) => c.toUpperCase() === code))) return code;
      }
      return undefined;
    }
    case "colour": {
      for (const t of tokens) if (isWord(t) && words.colourWords[t.key]) return words.colourWords[t.key];
      return undefined;
    }
    case "customer":
    case "notebook": {
      const known = slot === "customer" ? command.context.customers : command.context.notebooks;
      if (isKnown(reply, known)) return canonical(reply, known);
      const lead = slot === "customer" ? words.customerWords : words.notebookWords;
      let i = 0;
      while (isWord(tokens[i]) && (lead.has(tokens[i].key) || words.fillerWords.has(tokens[i].key))) i++;
      const rest = tokens.slice(i).filter((t) => t.kind !== "mark");
      if (!rest.length || !isWord(rest[0])) return undefined;
      // "لإبراهيم" as an answer to "لأي عميل…"
      const name = joinWords(rest);
      const cut = slot === "customer" && rest[0].key.startsWith("ل") && rest[0].key.length > 2 && !isKnown(name, known)
        ? joinWords([{ ...rest[0], text: rest[0].text.slice(1) }, ...rest.slice(1)])
        : name;
      return canonical(cut, known);
    }
  }
}
