"""The llama architecture: the shared dense layer."""

from dense import logits  # noqa: F401
